#!/usr/bin/env bash
# Every case a snapshot captures, so that backups and restores can be tried on
# the sample profiles: real files and folders, a link to another profile's
# folder, links to files (absolute and relative), a dangling link, and items
# that stay missing (history.jsonl, ~/.claude/skills). Nothing that already
# stands is replaced.
set -euo pipefail
: "${SAMPLE_HOME:?}"
H=$SAMPLE_HOME
support="$H/Library/Application Support"

absent() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
file() {  # path, text
  if absent "$1"; then mkdir -p "$(dirname "$1")"; printf '%s' "$2" >"$1"; fi
}
link() {  # link text, path
  if absent "$2"; then mkdir -p "$(dirname "$2")"; ln -s "$1" "$2"; fi
}

file "$H/.claude/CLAUDE.md" $'# Memory\n\nPrefer small commits.\n'
file "$H/.claude-work/skills/release-notes/SKILL.md" $'---\nname: release-notes\n---\nWrite the release notes.\n'
link "$H/.claude-work/skills" "$H/.claude-research/skills"
link "$H/.claude/CLAUDE.md" "$H/.claude-research/CLAUDE.md"
file "$H/.codex/AGENTS.md" $'# Agents\n\nRun the tests before you finish.\n'
link "../.codex/AGENTS.md" "$H/.codex-work/AGENTS.md"
link "$H/.codex-retired/AGENTS.md" "$H/.codex-side-project/AGENTS.md"
file "$support/Claude-WORK/Claude Extensions/ant.dir.sample/manifest.json" '{"name": "sample"}'
file "$support/Claude-WORK/Claude Extensions Settings/ant.dir.sample.json" '{"isEnabled": true}'
file "$H/.claude.json" $'{\n  "mcpServers": {}\n}\n'
