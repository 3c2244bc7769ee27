# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for brellvane. The options and what each one takes come
# from `brellvane --help` (a row "  --name ARG" or "  --name ARG..."), the
# category ids from `brellvane --list-categories`, so the completion follows
# the program it completes. ID completes category ids, DIR folders, PATH
# files and folders; an ARG with "..." is what the operands after that option
# are. A value written as choices in the usage lines ("[--sort size|age|name]")
# completes to those choices, and a word the usage lines offer beside the
# operands ("ID...|all") completes with them.

# Fills the arrays _brellvane_options (every option) and the associative
# _brellvane_takes (option -> ARG or ARG...) and _brellvane_choices (option
# -> its values) and _brellvane_also (kind -> words offered with it) from the
# help of program $1.
_brellvane_read_help() {
  local line rest row='^ +(--[a-z][a-z-]*)( ([A-Z]+(\.\.\.)?))?(  |$)'
  local choice='\[(--[a-z][a-z-]*) ([a-z0-9]+(\|[a-z0-9]+)+)\]'
  local also='([A-Z]+)\.\.\.\|([a-z0-9]+)'
  _brellvane_options=()
  _brellvane_takes=()
  _brellvane_choices=()
  _brellvane_also=()
  while IFS= read -r line; do
    [[ $line =~ $also ]] && _brellvane_also[${BASH_REMATCH[1]}]+=" ${BASH_REMATCH[2]}"
    rest=$line
    while [[ $rest =~ $choice ]]; do
      _brellvane_choices[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]//|/ }
      rest=${rest#*"${BASH_REMATCH[0]}"}
    done
    [[ $line =~ $row ]] || continue
    _brellvane_options+=("${BASH_REMATCH[1]}")
    [ -n "${BASH_REMATCH[3]}" ] && _brellvane_takes[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]}
  done < <("$1" --help 2>/dev/null)
}

# Adds to COMPREPLY the words of kind $2 (ID, DIR or PATH) that begin with $3.
_brellvane_complete_kind() {
  local program=$1 kind=${2%...} cur=$3
  case $kind in
    ID)
      local ids
      ids="$("$program" --list-categories 2>/dev/null | cut -f1) ${_brellvane_also[ID]-}"
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "$ids" -- "$cur")
      ;;
    DIR)
      compopt -o filenames 2>/dev/null
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
      ;;
    PATH | FILE)
      compopt -o filenames 2>/dev/null
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
}

_brellvane() {
  local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  [ "$COMP_CWORD" -gt 1 ] || prev=""
  local -a _brellvane_options
  local -A _brellvane_takes _brellvane_choices _brellvane_also
  COMPREPLY=()
  # The program named on the command line, or the one on PATH.
  program=${program/#\~/$HOME}
  command -v "$program" >/dev/null 2>&1 || program=brellvane
  _brellvane_read_help "$program"

  # Bash splits "--name=value" at "=" (COMP_WORDBREAKS): the value is cur.
  if [ "$cur" = "=" ]; then
    cur=""
  fi
  if [ "${COMP_WORDS[COMP_CWORD - 1]}" = "=" ] && [ "$COMP_CWORD" -gt 2 ]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local kind=""
  [ -n "$prev" ] && kind=${_brellvane_takes[$prev]-}
  if [ -n "$kind" ] && [ -n "${_brellvane_choices[$prev]-}" ]; then
    mapfile -t COMPREPLY < <(compgen -W "${_brellvane_choices[$prev]}" -- "$cur")
    return 0
  fi
  if [ -n "$kind" ] && [[ $kind != *... ]]; then
    _brellvane_complete_kind "$program" "$kind" "$cur"
    return 0
  fi

  # After "--" only paths; before, an option or what the mode takes.
  local i word operands="" ended=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [ "$word" = "--" ] && ended=1
    [ -n "$word" ] && [[ ${_brellvane_takes[$word]-} == *... ]] && operands=${_brellvane_takes[$word]}
  done
  if [ $ended = 0 ] && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_brellvane_options[*]}" -- "$cur")
    return 0
  fi
  [ $ended = 1 ] && operands=PATH...
  [ -n "$operands" ] && _brellvane_complete_kind "$program" "$operands" "$cur"
  return 0
}
complete -F _brellvane brellvane
