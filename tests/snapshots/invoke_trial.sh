#!/usr/bin/env bash
# Tries the snapshot commands through build/tandrel-invoke on a sample home
# that holds every capture case (scripts/sample-home, part 30-snapshots.sh):
# create_backup writes the manifest and data tree it returns, list_backups is
# newest first, a restore brings every item back byte for byte with its links
# (trees compared without following links), pruning keeps 15, and a snapshot
# that fails before a deletion is announced while the command goes on.
# Run by hand: tests/snapshots/invoke_trial.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
invoke="$(pwd)/${1:-build}/tandrel-invoke"
[ -x "$invoke" ] || { echo "no $invoke: build first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-trial-XXXXXX")
trap 'rm -rf "$work"' EXIT
scripts/sample-home "$work/home" >/dev/null
H=$work/home
run() {  # command, JSON arguments: result on stdout, events and errors in $work/err
  env -u XDG_CONFIG_HOME -u CODEX_HOME HOME="$H" TANDREL_APPS_ROOT="$H/.sample-system/Applications" \
    "$invoke" "$@" 2>"$work/err"
}
tree() {  # every entry outside the store, not followed: path, type, mode, link text, digest
  (cd "$H" && find . -path ./.config/orvane/snapshots -prune -o -printf '%p %y %m %l\n' | sort
   cd "$H" && find . -path ./.config/orvane/snapshots -prune -o -type f -print0 | sort -z |
     xargs -0 sha1sum)
}
say() { printf '== %s\n' "$*"; }

say "create_backup"
run create_backup '{"reason":"manual","label":"Manual backup"}' >"$work/created.json"
cat "$work/err"
python3 - "$H" "$work/created.json" <<'PY'
import json, os, sys
home, created = sys.argv[1], sys.argv[2]
m = json.load(open(created))
root = os.path.join(home, ".config/orvane/snapshots", m["id"])
disk = open(os.path.join(root, "manifest.json")).read()
assert json.loads(disk) == m and list(json.loads(disk)) == list(m), "manifest.json differs from the result"
assert list(m) == ["id", "createdAtMs", "reason", "label", "entries", "totalFiles", "totalBytes"]
assert not disk.endswith("\n") and disk.startswith('{\n  "id"')
assert oct(os.stat(root).st_mode & 0o777) == "0o700"
def walk(p):  # the tree under p, links followed, as files and bytes
    if os.path.isdir(p):
        return {k: v for n in sorted(os.listdir(p)) for k, v in
                {os.path.join(n, r) if r else n: b for r, b in walk(os.path.join(p, n)).items()}.items()}
    return {"": open(p, "rb").read()} if os.path.isfile(p) else {}
kinds = set()
for e in m["entries"]:
    data = os.path.join(root, "data", e["snapshotRel"])
    live = e["livePath"]
    case = ("dangling link" if e["wasSymlink"] and not os.path.exists(live) else
            "link to a folder" if e["wasSymlink"] and os.path.isdir(live) else
            "link to a file" if e["wasSymlink"] else
            "folder" if os.path.isdir(live) else "file")
    kinds.add(case)
    assert e["wasSymlink"] == os.path.islink(live)
    assert e["linkTarget"] == (os.readlink(live) if os.path.islink(live) else None)
    if case == "dangling link":
        assert not os.path.lexists(data), data
    else:
        assert walk(data) == walk(live), live
    print(f'  {e["installKind"]:8} {e["installId"]:20} {e["rel"]:28} {case}')
assert kinds == {"file", "folder", "link to a folder", "link to a file", "dangling link"}, kinds
captured = {e["livePath"] for e in m["entries"]}
assert os.path.join(home, ".claude/history.jsonl") not in captured  # missing: no entry
print(f'  {len(m["entries"])} entries, {m["totalFiles"]} files, {m["totalBytes"]} bytes; on disk as returned')
PY
id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$work/created.json")
tree >"$work/before"

say "change every kind of item, then restore_backup $id"
rm -rf "$H/.claude-work/skills/release-notes" "$H/.claude-research/skills"
mkdir -p "$H/.claude-research/skills/mine" && echo "not shared" >"$H/.claude-research/skills/mine/SKILL.md"
echo "edited" >"$H/.claude/CLAUDE.md"
rm "$H/.codex-work/AGENTS.md" "$H/.claude-research/CLAUDE.md"
echo "added later" >"$H/Library/Application Support/Claude-WORK/Claude Extensions/new.json"
echo '{"changed": true}' >"$H/.config/orvane/profiles.json"
rm "$H/.claude.json"
run restore_backup "{\"id\":\"$id\"}"
cat "$work/err"
tree >"$work/after"
diff "$work/before" "$work/after" && echo "  trees equal, links included"

say "list_backups"
run list_backups | python3 -c '
import json, sys
ms = json.load(sys.stdin)
for m in ms: print("  ", m["id"], m["reason"], "|", m["label"])
assert [m["createdAtMs"] for m in ms] == sorted((m["createdAtMs"] for m in ms), reverse=True)'

say "16 more snapshots: pruning keeps 15"
for _ in $(seq 16); do run create_backup '{"reason":"manual","label":"Manual backup"}' >/dev/null; done
run list_backups | python3 -c 'import json,sys; n=len(json.load(sys.stdin)); print("  ", n, "listed"); assert n == 15'
ls "$H/.config/orvane/snapshots" | wc -l | sed 's/^/   folders: /'

say "a failed snapshot: create_backup fails, a hooked command goes on"
store=$H/.config/orvane/snapshots
mv "$store" "$store.kept" && echo "not a folder" >"$store"  # every snapshot now fails
run create_backup '{"reason":"manual","label":"x"}' && exit 1
sed 's/^/   create_backup: /' "$work/err"
echo "memory" >"$H/.claude/doomed.md"
if run delete_content_path "{\"path\":\"$H/.claude/doomed.md\"}" >/dev/null; then
  sed 's/^/   delete_content_path: /' "$work/err"
  [ ! -e "$H/.claude/doomed.md" ] && echo "   deleted all the same"
else
  sed 's/^/   delete_content_path: /' "$work/err"
fi
rm "$store" && mv "$store.kept" "$store"
say "done"
