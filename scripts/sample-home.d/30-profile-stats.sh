#!/usr/bin/env bash
# What the profile detail reads from a Claude Desktop data folder: the default
# install has one owner account, today's tokens and recent code-panel
# sessions; WORK has three accounts (the owner, a co-user and one that never
# ran anything) and yesterday's tokens; Research has no figures at all.
# Times are relative to when the sample is built. Files already written by
# another part are left as they are.
set -euo pipefail
: "${SAMPLE_HOME:?}"
support="$SAMPLE_HOME/Library/Application Support"
now=$(date +%s%3N)
today=$(date +%Y-%m-%d)
yesterday=$(date -d yesterday +%Y-%m-%d)
hour=3600000
day=86400000

put() {  # path, text: written only when nothing stands there yet
  mkdir -p "$(dirname "$1")"
  [ -e "$1" ] || printf '%s\n' "$2" >"$1"
}

session() {  # path, id, created ms, last activity ms, cwd, model, account name, e-mail
  put "$1" "{\"sessionId\":\"$2\",\"createdAt\":$3,\"lastActivityAt\":$4,\"cwd\":\"$5\",\"model\":\"$6\",\"accountName\":\"$7\",\"emailAddress\":\"$8\"}"
}

# ---- The default install ------------------------------------------------------
d="$support/Claude"
owner=4f1c2a9e-7b3d-4e11-9c0a-2d5e8f6a1b3c
put "$d/cowork-enabled-cli-ops.json" "{\"ownerAccountId\":\"$owner\"}"
put "$d/extensions-blocklist.json" '[{"url":"https://api.anthropic.com/api/organizations/9a8b7c6d-1234-4abc-8def-0123456789ab/extensions/blocklist"}]'
put "$d/buddy-tokens.json" "{\"tokens-today\":{\"tokens\":284311,\"date\":\"$today\"}}"
put "$d/ant-did" "$(printf '%s' 'd3v1c3e0-5a6b-4c7d-8e9f-0a1b2c3d4e5f' | base64 -w0)"
put "$d/ssh_configs.json" '{"configs":[{"host":"build.example"},{"host":"gpu.example"}]}'
mkdir -p "$d/Claude Extensions/ant.dir.filesystem" "$d/Claude Extensions/ant.dir.calendar"
put "$d/Claude Extensions Settings/ant.dir.filesystem.json" '{"isEnabled":true}'
put "$d/local-agent-mode-sessions/skills-plugin/device-1/$owner/manifest.json" \
  '{"skills":[{"skillId":"summarize","name":"Summarize"},{"skillId":"triage","name":"Triage"}]}'
for i in 1 2 3; do
  session "$d/local-agent-mode-sessions/$owner/agent-$i/local_agent-$i.json" "agent-$i" \
    $((now - i * day)) $((now - i * day + hour)) "$SAMPLE_HOME/notes" "claude-sonnet-4" "Sam Rivera" "sam@example.com"
done
ws="$d/claude-code-sessions/device-1/workspace-1"
n=0
for ago in 1 2 4 26 30 50 75 100 130 150; do  # hours
  n=$((n + 1))
  session "$ws/local_code-$n.json" "code-$n" $((now - ago * hour - hour)) $((now - ago * hour)) \
    "$SAMPLE_HOME/code/site" "claude-opus-4 [1m]" "Sam Rivera" "sam@example.com"
done

# ---- WORK: several accounts -----------------------------------------------------
w="$support/Claude-WORK"
work_owner=77aa0b1e-5c2d-4f00-8e9a-3b4c5d6e7f80
co_user=1b2c3d4e-aaaa-4bbb-8ccc-111122223333
idle=c0ffee00-0000-4000-8000-000000000000
put "$w/cowork-enabled-cli-ops.json" "{\"ownerAccountId\":\"$work_owner\"}"
put "$w/buddy-tokens.json" "{\"tokens-today\":{\"tokens\":48120,\"date\":\"$yesterday\"}}"
session "$w/local-agent-mode-sessions/$work_owner/agent-1/local_w1.json" w1 \
  $((now - 3 * day)) $((now - 3 * day + hour)) "$SAMPLE_HOME/work/api" "claude-sonnet-4" "Sam (Work)" "sam@acme.example"
session "$w/local-agent-mode-sessions/$co_user/agent-1/local_w2.json" w2 \
  $((now - 12 * day)) $((now - 12 * day)) "$SAMPLE_HOME/work/api" "claude-sonnet-4" "Jordan Lee" "jordan@acme.example"
mkdir -p "$w/local-agent-mode-sessions/$idle"
session "$w/claude-code-sessions/device-2/workspace-1/local_wc1.json" wc1 \
  $((now - 2 * hour)) $((now - hour)) "$SAMPLE_HOME/work/api" "claude-sonnet-4" "Sam (Work)" "sam@acme.example"

# ---- Research: nothing to count ---------------------------------------------------
mkdir -p "$support/Claude-Research"
