#!/usr/bin/env bash
# Claude Desktop profiles with the files their statistics read: the signed-in
# account and organisation, today's tokens, the device id, SSH remotes, MCP
# servers, extensions, Cowork skills and sessions, and code-panel sessions
# spread over the last weeks. Fills the default data folder and every
# "Claude-<Title>" folder an earlier part created; with three or more, the last
# one's code-panel workspace is a link to the default's, as a shared one is.
set -euo pipefail
: "${SAMPLE_HOME:?}"

support="$SAMPLE_HOME/Library/Application Support"
mkdir -p "$support/Claude"
now=$(date -u +%s%3N)
today=$(date -u +%F)
hour=3600000
day=86400000

json_file() {  # path, text
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$1"
}

session() {  # path, id, title, activity age in ms, extra members
  local created=$((now - $4 - 2 * hour)) last=$((now - $4))
  json_file "$1" "{\"sessionId\": \"$2\", \"title\": \"$3\", \"createdAt\": $created, \"lastActivityAt\": $last$5}"
}

dirs=()
for d in "$support/Claude" "$support"/Claude-*; do
  [ -d "$d" ] && dirs+=("$d")
done

models=("claude-sonnet-4-5-20250929" "claude-opus-4-1-20250805 [1m]" "claude-sonnet-4-5-20250929"
        "claude-haiku-4-5" "claude-sonnet-4-5-20250929" "claude-opus-4-1-20250805")
ages=($((hour / 2)) $((3 * hour)) $((20 * hour)) $((2 * day)) $((3 * day + 5 * hour))
      $((6 * day)) $((11 * day)) $((24 * day)))
cwds=("/Users/sample/code/tandrel" "/Users/sample/code/website" "/Users/sample/notes")

i=0
for d in "${dirs[@]}"; do
  i=$((i + 1))
  account=$(printf '%08x-7a1e-4c0d-9b5e-%012x' $((0x3f2a0000 + i)) $((0x51a0 + i)))
  org=$(printf '%08x-0b9d-4e7f-a2c4-%012x' $((0x6c110000 + i)) $((0x0e60 + i)))
  name=$(basename "$d")
  slug=${name// /-}
  email="sample+${slug,,}@example.com"

  json_file "$d/cowork-enabled-cli-ops.json" "{\"ownerAccountId\": \"$account\", \"enabledOps\": [\"read\", \"write\"]}"
  json_file "$d/extensions-blocklist.json" "[{\"url\": \"https://claude.ai/api/organizations/$org/dxt/blocklist\", \"entries\": []}]"
  json_file "$d/buddy-tokens.json" "{\"tokens-today\": {\"tokens\": $((48213 * i + 1750)), \"date\": \"$today\"}}"
  printf '%s' "device-$name-$i" | base64 >"$d/ant-did"
  json_file "$d/ssh_configs.json" "{\"configs\": [{\"host\": \"build-$i.example.com\", \"user\": \"sample\"}$( ((i % 2)) && printf ', {"host": "gpu.example.com", "user": "sample"}')]}"
  # MCP servers, unless an earlier part already gave the profile some.
  if ! grep -qs '"command"' "$d/claude_desktop_config.json"; then
    json_file "$d/claude_desktop_config.json" '{
  "mcpServers": {
    "filesystem": {"command": "npx", "args": ["-y", "@modelcontextprotocol/server-filesystem", "/Users/sample/code"]},
    "git": {"command": "uvx", "args": ["mcp-server-git"]}
  },
  "preferences": {}
}'
  fi

  for ext in "ant.dir.filesystem" "ant.dir.gh.apple-notes" $( ((i % 2)) && echo "sample.weather"); do
    json_file "$d/Claude Extensions/$ext/manifest.json" "{\"name\": \"$ext\", \"version\": \"1.0.$i\"}"
    json_file "$d/Claude Extensions Settings/$ext.json" '{"isEnabled": true}'
  done

  combo="$d/local-agent-mode-sessions/skills-plugin/device-$i/$account"
  skills=""
  for skill in "docx" "pdf" "release-notes"; do
    creator=$([ "$skill" = "release-notes" ] && echo user || echo anthropic)
    json_file "$combo/skills/$skill/SKILL.md" "# $skill"
    skills+="${skills:+, }{\"skillId\": \"$skill\", \"name\": \"$skill\", \"creatorType\": \"$creator\", \"enabled\": true}"
  done
  json_file "$combo/manifest.json" "{\"lastUpdated\": $now, \"skills\": [$skills]}"

  # Cowork sessions: the owner's and one guest account's.
  agents="$d/local-agent-mode-sessions"
  for k in 1 2 3; do
    session "$agents/$account/cowork-$i/local_cowork-$i-$k.json" "cowork-$i-$k" "Cowork task $k" \
      $((k * 5 * hour)) ", \"processName\": \"cowork\", \"accountName\": \"Sample ${name#Claude-}\", \"emailAddress\": \"$email\""
  done
  guest="0000beef-0000-4000-8000-00000000000$i"
  session "$agents/$guest/cowork-$i/local_guest-$i.json" "guest-$i" "Guest task" $((4 * day)) \
    ", \"processName\": \"cowork\", \"accountName\": \"Guest\", \"emailAddress\": \"guest@example.com\""

  # Code-panel sessions in the signed-in workspace.
  workspace="$d/claude-code-sessions/$account/$org"
  [ "$i" -eq 1 ] && first_workspace=$workspace
  if [ "$i" -ge 3 ] && [ "$i" -eq "${#dirs[@]}" ]; then
    mkdir -p "$(dirname "$workspace")"
    rm -rf "$workspace"
    ln -s "$first_workspace" "$workspace"
    continue
  fi
  n=0
  for age in "${ages[@]}"; do
    n=$((n + 1))
    [ $((n % (i + 1))) -eq 0 ] && [ "$n" -gt 2 ] && continue  # profiles differ a little
    session "$workspace/local_code-$i-$n.json" "code-$i-$n" "Code session $n" "$age" \
      ", \"cwd\": \"${cwds[$((n % 3))]}\", \"model\": \"${models[$((n % 6))]}\""
  done
done
echo "Claude Desktop statistics files in ${#dirs[@]} data folder(s)"
