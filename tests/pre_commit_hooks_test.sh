#!/usr/bin/env bash
# Runs the hooks of .pre-commit-hooks.yaml through the real pre-commit, with
# `pre-commit try-repo`, in a temporary git repository; the binary under
# test is first on the PATH. Nothing is fetched: the hooks' repository is a
# local one and the hooks are of the system's language.
# Usage: pre_commit_hooks_test.sh SOURCE_DIR BINARY_DIR. Exit 77: skipped.
set -euo pipefail
source_dir=$1
binary_dir=$2
if ! command -v pre-commit >/dev/null 2>&1 || ! command -v git >/dev/null 2>&1; then
  echo "SKIPPED: pre-commit or git is not installed (Debian: apt-get install pre-commit git)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home PRE_COMMIT_HOME=$work/cache PATH="$binary_dir:$PATH"
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t
mkdir -p "$HOME"
fail() {
  echo "FAILED: $*"
  exit 1
}

# The hooks' repository: the hooks file alone, committed.
hooks=$work/hooks
mkdir "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" init -q
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -qm hooks

# A project with modules of every kind the hooks take, and one they do not.
project=$work/project
mkdir -p "$project/src"
cd "$project"
git init -q
printf 'DO\r\nx = 1\r\nLOOP\r\n' >src/MAIN.BAS
printf 'SUB a\nPRINT\nEND SUB\n' >src/lib.bi
printf 'FOR i = 1 TO 2\nNEXT\n' >src/more.Bm
printf 'DO\r\nx = 1\r\nLOOP\r\n' >src/notes.txt
printf '        x = 1\r\n' >src/DONE.BAS
# Names that read as options, at the top, where pre-commit passes them as
# they are.
printf 'WHILE 1\nWEND\n' >-dash.bas
printf 'DO\nLOOP\n' >--write.BAS
git add -- src -dash.bas --write.BAS
modules="src/MAIN.BAS src/lib.bi src/more.Bm -dash.bas --write.BAS"

# tavlo-check fails on the modules that would change and changes nothing.
status=0
out=$(pre-commit try-repo "$hooks" tavlo-check --all-files 2>&1) || status=$?
[ "$status" = 1 ] || fail "tavlo-check: status $status: $out"
for name in $modules; do
  grep -qxF -- "$name" <<<"$out" || fail "tavlo-check does not name $name: $out"
done
grep -q "src/notes.txt" <<<"$out" && fail "tavlo-check read a file that is no module: $out"
git diff --quiet || fail "tavlo-check changed a module"

# tavlo re-indents them: pre-commit fails since files changed, and each is
# what the filter gives; the file that is no module is untouched.
status=0
out=$(pre-commit try-repo "$hooks" tavlo --all-files 2>&1) || status=$?
[ "$status" = 1 ] || fail "tavlo: status $status: $out"
grep -q "files were modified by this hook" <<<"$out" || fail "tavlo: no modification seen: $out"
for name in $modules; do
  git show ":$name" | tavlo - | cmp -s - "./$name" || fail "tavlo: $name is not what the filter gives"
done
printf 'DO\r\nx = 1\r\nLOOP\r\n' | cmp -s - src/notes.txt || fail "tavlo changed src/notes.txt"

# Once staged, both hooks pass.
git add -- src -dash.bas --write.BAS
pre-commit try-repo "$hooks" tavlo --all-files >/dev/null 2>&1 || fail "tavlo fails on re-indented modules"
pre-commit try-repo "$hooks" tavlo-check --all-files >/dev/null 2>&1 || fail "tavlo-check fails on re-indented modules"
# The README's example as it stands, its repo the project's own history:
# its rev must be a commit there whose hooks run.
if git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
  config=$(awk '/^### pre-commit/ { in_section = 1 }
                in_section && /^```yaml/ { in_block = 1; next }
                in_block && /^```/ { exit }
                in_block' "$source_dir/README.md")
  rev=$(sed -n 's/^ *rev: *\([^ #]*\).*/\1/p' <<<"$config")
  [ -n "$rev" ] || fail "README: no rev in the pre-commit example: $config"
  git -C "$source_dir" cat-file -e "$rev^{commit}" 2>/dev/null || fail "README: rev $rev is no commit of this repository"
  sed "s|^\( *- repo: *\)[^ ]*|\1$source_dir|" <<<"$config" >.pre-commit-config.yaml
  git add .pre-commit-config.yaml
  printf 'DO\r\nx = 1\r\nLOOP\r\n' >src/NEW.BAS
  git add src/NEW.BAS
  status=0
  out=$(pre-commit run --all-files 2>&1) || status=$?
  [ "$status" = 1 ] || fail "README example: status $status: $out"
  grep -q "files were modified by this hook" <<<"$out" || fail "README example: no modification seen: $out"
  printf 'DO\r\nx = 1\r\nLOOP\r\n' | tavlo - | cmp -s - src/NEW.BAS || fail "README example: src/NEW.BAS not re-indented"
  git add src/NEW.BAS
  pre-commit run --all-files >/dev/null 2>&1 || fail "README example fails on re-indented modules"
else
  echo "the README's example is not tried: $source_dir is no git clone"
fi
echo "pre-commit hooks: passed"
