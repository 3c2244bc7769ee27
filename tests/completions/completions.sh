#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell completions of the program $1, from the folder $2, in bash, zsh
# and fish, each as a user's shell runs it: options complete from
# `brellvane --help` ("--cat" to "--category"), category ids from
# `brellvane --list-categories` (after --category, with "=" or without, and
# as the operands of --delete-safe, with the "all" the usage lines offer
# there), a value's choices from the usage lines (--sort), and folders after
# --projects.
set -euo pipefail
program=$(realpath "$1")
completions=$(realpath "$2")
work=$(mktemp -d /tmp/brellvane-completions-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A home with a pip and an npm cache, and the program on PATH by its name.
home="$work/home"
mkdir -p "$home/.cache/pip/http" "$home/.npm/_cacache" "$work/bin" "$work/only_folder_here"
ln -s "$program" "$work/bin/brellvane"
shell_env=(env -i PATH="$work/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 TERM=dumb)
# A sanitizer build's settings (suppressions, leak checks) go along.
for variable in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!variable-}" ] && shell_env+=("$variable=${!variable}")
done

# bash: the file as bash-completion loads it; _brellvane called as readline
# calls it, with COMP_WORDS and COMP_CWORD set.
bash_results=$("${shell_env[@]}" bash --norc --noprofile -c '
  source "$1"
  complete -p brellvane
  complete_line() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _brellvane
    echo "$* => ${COMPREPLY[*]}"
  }
  complete_line brellvane --cat
  complete_line brellvane --category pi
  complete_line brellvane --category = pi
  complete_line brellvane --delete-safe npm
  complete_line brellvane --projects "$2/only_f"
  complete_line brellvane --list-c
  complete_line brellvane --sort a
  complete_line brellvane --delete-safe al
' bash "$completions/brellvane.bash" "$work" 2>&1) || fail "bash: $bash_results"
expected="complete -F _brellvane brellvane
brellvane --cat => --category
brellvane --category pi => pipCache
brellvane --category = pi => pipCache
brellvane --delete-safe npm => npmCache
brellvane --projects $work/only_f => $work/only_folder_here
brellvane --list-c => --list-categories
brellvane --sort a => age
brellvane --delete-safe al => all"
[ "$bash_results" = "$expected" ] || fail "bash completes:
$bash_results
instead of:
$expected"

# fish: its own "complete -C"; a description is the text of the option's
# row in --help.
fish_results=$("${shell_env[@]}" fish --no-config -c '
  source $argv[1]
  for line in "brellvane --cat" "brellvane --category pi" "brellvane --category=pi" "brellvane --delete-safe npm" \
              "brellvane --sort na" "brellvane --delete-safe al"
    echo "$line => "(complete -C "$line" | string split -f1 \t | string join " | ")
  end
  complete -C "brellvane --cat" | string split -f2 \t
' "$completions/brellvane.fish" 2>&1) || fail "fish: $fish_results"
category_text=$("$program" --help | sed -n 's/^ *--category ID  *//p')
expected="brellvane --cat => --category
brellvane --category pi => pipCache
brellvane --category=pi => --category=pipCache
brellvane --delete-safe npm => npmCache
brellvane --sort na => name
brellvane --delete-safe al => all
$category_text"
[ "$fish_results" = "$expected" ] || fail "fish completes:
$fish_results
instead of:
$expected"

# zsh: an interactive shell on a pseudo-terminal, with compinit finding
# _brellvane on fpath, given each line and a Tab; the line as completed is
# printed by a command typed after it. Each read waits for its marker.
mkdir -p "$work/fpath"
cp "$completions/_brellvane" "$work/fpath/"
zsh_results=$("${shell_env[@]}" timeout 120 zsh -f "$(dirname "$0")/zsh_complete.zsh" "$work/fpath" \
  "brellvane --cat" "brellvane --category pi" "brellvane --category=pi" "brellvane --delete-safe npm" \
  "brellvane --projects $work/only_f" "brellvane --sort na" "brellvane --delete-safe al" 2>&1) || fail "zsh did not complete every line: $zsh_results"
expected="brellvane --cat => brellvane --category
brellvane --category pi => brellvane --category pipCache
brellvane --category=pi => brellvane --category=pipCache
brellvane --delete-safe npm => brellvane --delete-safe npmCache
brellvane --projects $work/only_f => brellvane --projects $work/only_folder_here
brellvane --sort na => brellvane --sort name
brellvane --delete-safe al => brellvane --delete-safe all"
[ "$zsh_results" = "$expected" ] || fail "zsh completes:
$zsh_results
instead of:
$expected"
echo "completions: ok"
