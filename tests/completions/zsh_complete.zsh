# SPDX-License-Identifier: GPL-3.0-or-later
# Completes each line given after the fpath folder $1 in an interactive zsh
# on a pseudo-terminal, as a user would with Tab, and prints
# "LINE => LINE AS COMPLETED". Every read waits for its marker, not for time.
zmodload zsh/zpty
zpty shell 'zsh -f -i'
# The markers are typed with quotes inside, so that only their output, not
# the echo of what was typed, matches.
zpty -w shell "PS1='%% '; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D; print RE''ADY"
zpty -r shell out '*READY*'
for line in "${@[2,-1]}"; do
  # The line and Tab, then Ctrl-A, "print" before it, Ctrl-E and Enter.
  zpty -w -n shell "$line"$'\t\x01'"print -r -- COM''PLETED:"$'\x05\n'
  zpty -r shell out '*COMPLETED:*'$'\n'
  out=${out##*COMPLETED:}
  print -r -- "$line => ${out%%[[:cntrl:]]*}"
done
zpty -d shell
