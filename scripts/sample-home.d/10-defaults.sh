# The three programs' own default folders, as a fresh install leaves them.
# Claude Desktop keeps its data in ~/Library/Application Support/Claude,
# Claude Code in ~/.claude and ~/.claude.json, Codex in ~/.codex.

desktop="$SAMPLE_HOME/Library/Application Support/Claude"
mkdir -p "$desktop"
[ -e "$desktop/claude_desktop_config.json" ] || printf '{}\n' >"$desktop/claude_desktop_config.json"

mkdir -p "$SAMPLE_HOME/.claude"
[ -e "$SAMPLE_HOME/.claude/settings.json" ] || printf '{}\n' >"$SAMPLE_HOME/.claude/settings.json"
[ -e "$SAMPLE_HOME/.claude.json" ] || printf '{}\n' >"$SAMPLE_HOME/.claude.json"

mkdir -p "$SAMPLE_HOME/.codex"
[ -e "$SAMPLE_HOME/.codex/config.toml" ] || : >"$SAMPLE_HOME/.codex/config.toml"
