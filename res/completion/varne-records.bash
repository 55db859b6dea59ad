# bash completion for varne-records, the record library of the Varne relay tester in a window
# Installed as /usr/share/bash-completion/completions/varne-records; needs nothing but bash.

_varne_records_options="-h --help --help-all -v --version --library --workdir"

_varne_records() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case "$prev" in
    --library)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    --workdir)
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
        ;;
    esac
    if [ "${cur:0:1}" = - ]; then
        mapfile -t COMPREPLY < <(compgen -W "$_varne_records_options" -- "$cur")
    fi
    return 0
}

complete -o filenames -F _varne_records varne-records
