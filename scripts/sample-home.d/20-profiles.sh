#!/usr/bin/env bash
# Profiles of all three programs: the programs' own folders, two managed
# profiles of each (registry entries, data folders, Claude Code folders, Codex
# homes, launcher bundles), one unmanaged Claude Code folder, and fake
# Claude.app and Codex.app bundles in the sample applications folder.
set -euo pipefail
: "${SAMPLE_HOME:?}" "${SAMPLE_APPS:?}"
H=$SAMPLE_HOME
support="$H/Library/Application Support"
case "$H$SAMPLE_APPS" in
  *'"'* | *\\* | *"'"*) echo "20-profiles: the sample paths must hold no quotes or backslashes" >&2; exit 1 ;;
esac

# A bundle with an Info.plist and an executable. An app's executable stays up
# until it is told to quit, so that the running state can be tried:
#   "$SAMPLE_APPS/Claude.app/Contents/MacOS/Claude" --user-data-dir=... &
# a launcher's ends at once.
bundle() {  # path, bundle identifier, executable name, "app" or "launcher"
  mkdir -p "$1/Contents/MacOS" "$1/Contents/Resources"
  cat >"$1/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>$3</string>
	<key>CFBundleIdentifier</key>
	<string>$2</string>
</dict>
</plist>
PLIST
  if [ "$4" = app ]; then
    printf '#!/bin/sh\ntrap "exit 0" TERM INT\nwhile :; do sleep 1; done\n' >"$1/Contents/MacOS/$3"
  else
    printf '#!/bin/sh\nexit 0\n' >"$1/Contents/MacOS/$3"
  fi
  chmod +x "$1/Contents/MacOS/$3"
  : >"$1/Contents/Resources/$3.icns"
}

bundle "$SAMPLE_APPS/Claude.app" com.anthropic.claudefordesktop Claude app
bundle "$SAMPLE_APPS/Codex.app" com.openai.codex Codex app
bundle "$H/Applications/Claude WORK.app" com.orvane.work applet launcher
bundle "$H/Applications/Claude Research.app" com.orvane.research applet launcher
bundle "$H/Applications/Codex WORK.app" com.orvane.work applet launcher
bundle "$H/Applications/Codex Side Project.app" com.orvane.side-project applet launcher

# Claude Desktop data folders: the default one and two profiles.
for dir in Claude Claude-WORK "Claude-Research"; do
  mkdir -p "$support/$dir"
  printf '{\n  "mcpServers": {},\n  "preferences": {}\n}\n' >"$support/$dir/claude_desktop_config.json"
done

# Codex desktop data folders.
for dir in Codex Codex-WORK "Codex-Side Project"; do mkdir -p "$support/$dir"; done

# Claude Code folders: the default, the two profiles', and one made by hand.
for dir in .claude .claude-work .claude-research .claude-scratch; do
  mkdir -p "$H/$dir"
  printf '{\n  "permissions": {}\n}\n' >"$H/$dir/settings.json"
done
printf '{"display":"hello","timestamp":1714564800000}\n' >"$H/.claude-scratch/history.jsonl"

# Codex homes, each storing credentials in a file.
for dir in .codex .codex-work .codex-side-project; do
  mkdir -p "$H/$dir"
  printf 'cli_auth_credentials_store = "file"\n' >"$H/$dir/config.toml"
done

cat >>"$H/.zshrc" <<ZSHRC
# >>> orvane managed (do not edit)
alias claude-work='CLAUDE_CONFIG_DIR=$H/.claude-work claude'
alias claude-research='CLAUDE_CONFIG_DIR=$H/.claude-research claude'
# <<< orvane managed
ZSHRC

mkdir -p "$H/.config/orvane"
cat >"$H/.config/orvane/profiles.json" <<JSON
{
  "version": 1,
  "profiles": [
    {
      "name": "work",
      "type": "both",
      "desktop": {
        "dataDir": "$support/Claude-WORK",
        "appPath": "$H/Applications/Claude WORK.app",
        "claudeAppPath": "$SAMPLE_APPS/Claude.app"
      },
      "code": {
        "aliasName": "claude-work",
        "configDir": "$H/.claude-work",
        "rcPath": "$H/.zshrc",
        "shell": "zsh"
      },
      "codex": {
        "codexAppPath": "$SAMPLE_APPS/Codex.app",
        "codexHome": "$H/.codex-work",
        "dataDir": "$support/Codex-WORK",
        "launcherPath": "$H/Applications/Codex WORK.app"
      },
      "createdAt": "2024-05-01T09:00:00.000Z"
    },
    {
      "name": "research",
      "type": "both",
      "desktop": {
        "dataDir": "$support/Claude-Research",
        "appPath": "$H/Applications/Claude Research.app",
        "claudeAppPath": "$SAMPLE_APPS/Claude.app"
      },
      "code": {
        "aliasName": "claude-research",
        "configDir": "$H/.claude-research",
        "rcPath": "$H/.zshrc",
        "shell": "zsh"
      },
      "codex": null,
      "createdAt": "2024-05-02T10:30:00.000Z"
    },
    {
      "name": "side-project",
      "type": "codex",
      "desktop": null,
      "code": null,
      "codex": {
        "codexAppPath": "$SAMPLE_APPS/Codex.app",
        "codexHome": "$H/.codex-side-project",
        "dataDir": "$support/Codex-Side Project",
        "launcherPath": "$H/Applications/Codex Side Project.app"
      },
      "createdAt": "2024-05-03T14:15:00.000Z"
    }
  ]
}
JSON
