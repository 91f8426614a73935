#!/usr/bin/env bash
# Sessions to list, read and convert: two Claude Code sessions of one project
# and one of another in the default folder, one in the "work" profile, and a
# Codex rollout with its session index line in the default Codex home.
set -euo pipefail
: "${SAMPLE_HOME:?}"
H=$SAMPLE_HOME
app="$H/projects/tandrel"
site="$H/projects/site"
mkdir -p "$app" "$site"

project_dir() { local p=${1//\//-}; printf '%s' "${p//./-}"; }

session() {  # config folder, working folder, session id, then the records
  local dir="$1/projects/$(project_dir "$2")"
  mkdir -p "$dir"
  shift 3
  printf '%s\n' "$@" >"$dir/$id.jsonl"
}

id=6f1c2a9e-3b7d-4c1e-9a55-0d2f8e4b7a10
session "$H/.claude" "$app" "$id" \
  '{"type":"summary","summary":"Fix the flaky test","leafUuid":"u3"}' \
  "{\"type\":\"user\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"u1\",\"parentUuid\":null,\"timestamp\":\"2025-06-01T09:00:00.000Z\",\"message\":{\"role\":\"user\",\"content\":\"The parser test fails on naïve input — can you look?\"}}" \
  "{\"type\":\"assistant\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"u2\",\"parentUuid\":\"u1\",\"timestamp\":\"2025-06-01T09:00:05.000Z\",\"message\":{\"role\":\"assistant\",\"model\":\"claude-opus-4-1\",\"content\":[{\"type\":\"thinking\",\"thinking\":\"Run the test first.\\nThen read the parser.\",\"signature\":\"sig\"},{\"type\":\"text\",\"text\":\"Let me run it.\"},{\"type\":\"tool_use\",\"id\":\"toolu_01sample\",\"name\":\"Bash\",\"input\":{\"command\":\"ctest -R Parser\"}}]}}" \
  "{\"type\":\"user\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"u3\",\"parentUuid\":\"u2\",\"timestamp\":\"2025-06-01T09:00:09.000Z\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"toolu_01sample\",\"content\":\"1 test failed: ParserTest.Naive\",\"is_error\":true}]}}" \
  "{\"type\":\"assistant\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"u4\",\"parentUuid\":\"u3\",\"timestamp\":\"2025-06-01T09:00:15.000Z\",\"message\":{\"role\":\"assistant\",\"model\":\"claude-opus-4-1\",\"content\":[{\"type\":\"text\",\"text\":\"The test cuts “ï” in half; fixed by cutting at code points.\"}]}}"
touch -d '2025-06-01 09:00:15' "$H/.claude/projects/$(project_dir "$app")/$id.jsonl"

id=0a7d3e21-5c4b-4f08-b1e2-93c6d5a4f201
session "$H/.claude" "$app" "$id" \
  "{\"type\":\"user\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"v1\",\"parentUuid\":null,\"timestamp\":\"2025-05-30T14:00:00.000Z\",\"message\":{\"role\":\"user\",\"content\":\"Rename the build script\"}}" \
  "{\"type\":\"assistant\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"v2\",\"parentUuid\":\"v1\",\"timestamp\":\"2025-05-30T14:00:04.000Z\",\"message\":{\"role\":\"assistant\",\"model\":\"claude-sonnet-4-6\",\"content\":[{\"type\":\"text\",\"text\":\"Done: scripts/build.\"}]}}"
touch -d '2025-05-30 14:00:04' "$H/.claude/projects/$(project_dir "$app")/$id.jsonl"

id=c3b2a190-8e7f-4d6c-9b5a-4f3e2d1c0b9a
session "$H/.claude" "$site" "$id" \
  "{\"type\":\"user\",\"cwd\":\"$site\",\"sessionId\":\"$id\",\"uuid\":\"w1\",\"parentUuid\":null,\"timestamp\":\"2025-05-29T08:00:00.000Z\",\"message\":{\"role\":\"user\",\"content\":\"Make the header sticky\"}}" \
  "{\"type\":\"assistant\",\"cwd\":\"$site\",\"sessionId\":\"$id\",\"uuid\":\"w2\",\"parentUuid\":\"w1\",\"timestamp\":\"2025-05-29T08:00:03.000Z\",\"message\":{\"role\":\"assistant\",\"model\":\"claude-sonnet-4-6\",\"content\":[{\"type\":\"text\",\"text\":\"Added position: sticky.\"}]}}"

id=9e8d7c6b-5a49-4382-a1b0-c9d8e7f6a5b4
if [ -d "$H/.claude-work" ]; then
  session "$H/.claude-work" "$app" "$id" \
    "{\"type\":\"user\",\"cwd\":\"$app\",\"sessionId\":\"$id\",\"uuid\":\"x1\",\"parentUuid\":null,\"timestamp\":\"2025-05-28T10:00:00.000Z\",\"message\":{\"role\":\"user\",\"content\":\"Work account: review the release notes\"}}"
fi

codex_id=0197a3c4-1f2e-7d3c-8b4a-5e6f7a8b9c0d
day="$H/.codex/sessions/2025/06/01"
mkdir -p "$day"
cat >"$day/rollout-2025-06-01T10-00-00-$codex_id.jsonl" <<JSONL
{"payload":{"cli_version":"0.20.0","cwd":"$app","id":"$codex_id","model":"gpt-5","originator":"codex_cli_rs","timestamp":"2025-06-01T10:00:00.000Z"},"timestamp":"2025-06-01T10:00:00.000Z","type":"session_meta"}
{"payload":{"content":[{"text":"Add a --verbose flag to the importer","type":"input_text"}],"role":"user","type":"message"},"timestamp":"2025-06-01T10:00:01.000Z","type":"response_item"}
{"payload":{"summary":[{"text":"Look at the argument parser first.","type":"summary_text"}],"type":"reasoning"},"timestamp":"2025-06-01T10:00:02.000Z","type":"response_item"}
{"payload":{"arguments":"{\"command\":[\"rg\",\"--files\",\"src\"]}","call_id":"call_sample1","name":"shell","type":"function_call"},"timestamp":"2025-06-01T10:00:03.000Z","type":"response_item"}
{"payload":{"call_id":"call_sample1","output":"src/main.rs\nsrc/import.rs","type":"function_call_output"},"timestamp":"2025-06-01T10:00:04.000Z","type":"response_item"}
{"payload":{"content":[{"text":"Added --verbose; it prints each converted file.","type":"output_text"}],"role":"assistant","type":"message"},"timestamp":"2025-06-01T10:00:09.000Z","type":"response_item"}
JSONL
printf '{"id":"%s","thread_name":"Add a --verbose flag to the importer","updated_at":"2025-06-01T10:00:09.000+00:00"}\n' \
  "$codex_id" >>"$H/.codex/session_index.jsonl"
