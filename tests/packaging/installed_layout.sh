#!/usr/bin/env bash
# An installation into a temporary prefix: what goes where; the programs at
# work from there, with the drawer found where it was installed and not
# beside them; the completion loading in bash and zsh and offering what the
# programs' help lists; the manual pages naming every subcommand.
# Usage: installed_layout.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
diff -u "$source/tests/packaging/installed-files.txt" \
  <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from tests/packaging/installed-files.txt"

# The programs, run from elsewhere with nothing of the build tree on PATH.
cli=$prefix/bin/submarining-cli
mkdir "$root/work"
cd "$root/work"
export PATH=$prefix/bin:/usr/bin:/bin QT_QPA_PLATFORM=offscreen
[[ $(submarining-cli --version) == "submarining-cli $version "* ]] || fail "submarining-cli --version"
[[ $(submarining --version) == "submarining $version "* ]] || fail "submarining --version"
submarining-cli demo d --runs 2 --states 20 --nodes 30 >/dev/null
submarining-cli evaluate --parent-dir d --runs 1-2 --key d/model.key --max-time 1 \
  --labels d/labels.csv --out o --report o/report.html --quiet >/dev/null 2>&1 ||
  fail "an evaluation with figures from the installed layout"
for f in o/Nearest_Node_Global_Superplot.png o/Nearest_Node_Global_Scatterplot.png o/report.html; do
  [ -s "$f" ] || fail "$f was not written"
done
# Without the installed drawer the figures cannot be drawn: it was that one.
mv "$prefix/libexec" "$root/libexec.away"
if submarining-cli evaluate --parent-dir d --runs 1-2 --key d/model.key --max-time 1 \
  --out o2 --quiet >/dev/null 2>"$root/err"; then
  fail "figures were drawn without the installed drawer"
fi
grep -q "submarining-draw" "$root/err" || fail "the missing drawer is not named: $(cat "$root/err")"
mv "$root/libexec.away" "$prefix/libexec"

# The options and subcommands the help lists, per subcommand.
subcommands=("evaluate" "compare" "predict" "suggest" "health" "prepare-key" "demo" "binout read"
  "binout tree")
options_of() {  # the long options of "submarining-cli $1 --help", sorted
  # shellcheck disable=SC2086
  "$cli" $1 --help | grep -oE '^  (-h,)?--[a-z-]+' | sed 's/^  -h,/  /; s/^ *//' | sort -u
}
choices_of() {  # the choices of option $2 in "$1 --help"
  # shellcheck disable=SC2086
  "$cli" $1 --help | grep -oE "^  $2 TEXT:\\{[^}]*\\}" | sed 's/.*{//; s/}//' | tr ',' '\n' | sort
}
[ "$(options_of evaluate | wc -l)" -gt 30 ] || fail "the help's options were not found"

# bash: the completion loads and offers every option, and the choices.
completion=$prefix/share/bash-completion/completions/submarining-cli
complete_words() {  # what the completion offers for the words given
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _submarining_cli
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@" | sort
}
bash --norc --noprofile -c "source '$completion' && complete -p submarining-cli" >/dev/null ||
  fail "the bash completion does not load"
[ "$(complete_words submarining-cli '' | tr '\n' ' ')" == "--help --version binout compare demo evaluate health predict prepare-key suggest " ] ||
  fail "bash: the subcommands"
for sub in "${subcommands[@]}"; do
  # shellcheck disable=SC2086
  diff -u <(options_of "$sub") <(complete_words submarining-cli $sub --) ||
    fail "bash: the options of $sub differ from its help"
done
for pair in "evaluate --indicator" "compare --indicator" "evaluate --format" "compare --format" \
  "evaluate --z-select" "demo --layout" "health --format" "evaluate --health-exclude" \
  "compare --health-exclude" "predict --indicator" "predict --format" "suggest --indicator" \
  "demo --response"; do
  set -- $pair
  diff -u <(choices_of "$1" "$2") <(complete_words submarining-cli "$1" "$2" '') ||
    fail "bash: the choices of $pair"
done

# zsh: the completion function is found and defined, and names every option.
zsh_completion=$prefix/share/zsh/vendor-completions/_submarining-cli
ZDOTDIR=$root zsh -f -c "
  fpath=('$prefix/share/zsh/vendor-completions' \$fpath)
  autoload -Uz compinit && compinit -u -d '$root/zcompdump'
  [[ \$_comps[submarining-cli] == _submarining-cli ]]" || fail "zsh: the completion is not found"
# Run outside a completion its only complaint is that it is not in one.
loaded=$(ZDOTDIR=$root zsh -f -c "autoload -Uz compinit && compinit -u -d '$root/zcompdump'
  source '$zsh_completion'" 2>&1 || true)
[[ $loaded == *"can only be called from completion function" && $(wc -l <<<"$loaded") == 1 ]] ||
  fail "zsh: the completion file does not load cleanly: $loaded"
for sub in "${subcommands[@]}"; do
  function=_submarining-cli-${sub%% *}
  body=$(sed -n "/^$function() {/,/^}/p" "$zsh_completion")
  [ -n "$body" ] || fail "zsh: no $function"
  for option in $(options_of "$sub"); do
    grep -qE -- "$option[=[}]" <<<"$body" || fail "zsh: $sub lacks $option"
  done
done

# The manual pages: one per program, the subcommands each with a section.
man_dir=$prefix/share/man/man1
zcat "$man_dir/submarining.1.gz" | grep -q '^\.TH SUBMARINING ' || fail "submarining.1"
for sub in "${subcommands[@]}"; do
  zcat "$man_dir/submarining-cli.1.gz" | grep -qF ".SS \"submarining-cli $sub\"" ||
    fail "submarining-cli.1 has no section of $sub"
done
listed=$("$cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF {print $1}')
for sub in $listed; do
  zcat "$man_dir/submarining-cli.1.gz" | grep -qF ".SS \"submarining-cli $sub" ||
    fail "submarining-cli.1 misses the subcommand $sub"
done
echo "installed layout checked"
