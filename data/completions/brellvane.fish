# SPDX-License-Identifier: GPL-3.0-or-later
# Fish completion for brellvane. The options, their descriptions and what
# each takes come from `brellvane --help` (a row "  --name ARG  text"), the
# category ids from `brellvane --list-categories`, so the completion follows
# the program. ID completes category ids, DIR folders, PATH files and
# folders; an ARG with "..." is what the operands after that option are. A
# value written as choices in the usage lines ("[--sort size|age|name]")
# completes to those choices, and a word the usage lines offer beside the
# operands ("ID...|all") completes with them; another value completes to
# nothing.

function __brellvane_ids
    brellvane --list-categories 2>/dev/null
    string join \n -- $__brellvane_also_ID
end

# True when the command line holds an option whose operands are of kind $argv[1].
function __brellvane_operands_are
    set -l tokens (commandline -opc)
    set -e tokens[1]
    if contains -- -- $tokens
        test "$argv[1]" = PATH
        return
    end
    set -l options __brellvane_operand_options_$argv[1]
    for token in $tokens
        if contains -- $token $$options
            return 0
        end
    end
    return 1
end

complete -c brellvane -f
set -l __brellvane_help (brellvane --help 2>/dev/null)
set -g __brellvane_also_ID (string join \n -- $__brellvane_help | string match -rag -- 'ID\.\.\.\|([a-z0-9]+)')
set -g __brellvane_operand_options_ID
set -g __brellvane_operand_options_PATH
for row in (string join \n -- $__brellvane_help | string replace -rf '^ +--([a-z][a-z-]*)(?: ([A-Z]+)(\.\.\.)?)?(?: {2,}(.*))?$' '$1\t$2\t$3\t$4')
    set -l parts (string split \t -- $row)
    set -l name $parts[1]
    set -l kind $parts[2]
    set -l many $parts[3]
    set -l text $parts[4]
    if test -n "$many"
        # The operands that follow the option, not one value of it.
        complete -c brellvane -l $name -d "$text"
        set -a __brellvane_operand_options_$kind --$name
    else if test "$kind" = ID
        complete -c brellvane -l $name -d "$text" -x -a '(__brellvane_ids)'
    else if test "$kind" = DIR
        complete -c brellvane -l $name -d "$text" -x -a '(__fish_complete_directories)'
    else if test "$kind" = PATH
        complete -c brellvane -l $name -d "$text" -r -F
    else if test -n "$kind"
        set -l choices (string join \n -- $__brellvane_help | string match -rg -- "\[--$name ([a-z0-9]+(?:\|[a-z0-9]+)+)\]")
        complete -c brellvane -l $name -d "$text" -x -a "$(string replace -a '|' ' ' -- $choices[1])"
    else
        complete -c brellvane -l $name -d "$text"
    end
end
complete -c brellvane -n '__brellvane_operands_are ID' -x -a '(__brellvane_ids)'
complete -c brellvane -n '__brellvane_operands_are PATH' -F
