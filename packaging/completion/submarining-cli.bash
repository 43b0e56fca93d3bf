# bash completion for submarining-cli: subcommands, options, the choices of
# --indicator, --format and --z-select, and file or folder names where one is
# expected. Plain bash: the bash-completion package is not needed.

_submarining_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" sub="" i
  # The subcommand is the first word that is no option; binout's its next.
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=${COMP_WORDS[i]}
        elif [[ $command == binout && -z $sub ]]; then
          sub=${COMP_WORDS[i]}
        fi
        ;;
    esac
  done

  local options="" positional=""
  case $command in
    "")
      COMPREPLY=($(compgen -W "binout demo evaluate compare predict suggest health prepare-key --help --version" -- "$cur"))
      return
      ;;
    binout)
      case $sub in
        "")
          COMPREPLY=($(compgen -W "read tree --help" -- "$cur"))
          return
          ;;
        read | tree) options="--help --json" positional=file ;;
      esac
      ;;
    demo)
      options="--help --runs --states --nodes --seed --layout --response --scatter --design"
      positional=folder
      ;;
    evaluate)
      options="--help --indicator --run-dir --parent-dir --runs --keep-order --key --key-name
        --max-time --labels --label --neg-threshold --pos-threshold --z-select --pretensioning
        --pretensioning-time --x-min --x-max --out --superplot-name --scatterplot-name
        --workbook-name --jobs --format --quiet --curves --report --hash-inputs --calibration
        --calibration-figure --doe --doe-json --doe-figure --health-energy-ratio
        --health-hourglass --health-sliding --health-added-mass --health-time-step
        --health-exclude"
      ;;
    compare)
      options="--help --indicator --format --figure --report --health-exclude"
      positional=file
      ;;
    predict)
      options="--help --doe --indicator --points --format --health-exclude"
      positional=file
      ;;
    suggest)
      options="--help --doe --indicator --count --out --bounds --json --figure --health-exclude"
      positional=file
      ;;
    health)
      options="--help --run-dir --parent-dir --runs --max-time --format --health-energy-ratio
        --health-hourglass --health-sliding --health-added-mass --health-time-step"
      ;;
    prepare-key)
      options="--help --belt-parts --left-asis --right-asis --frame-nodes --outlier-distance
        --out --force"
      positional=file
      ;;
  esac

  # The value of the option before the cursor.
  case $prev in
    --indicator)
      if [[ $command == compare || $command == predict || $command == suggest ]]; then
        COMPREPLY=($(compgen -W "nn-global nn-local vezid-local vezid-global" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "nn-global nn-local vezid-local vezid-global all" -- "$cur"))
      fi
      return
      ;;
    --format)
      if [[ $command == predict ]]; then
        COMPREPLY=($(compgen -W "csv json" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "table csv json" -- "$cur"))
      fi
      return
      ;;
    --z-select)
      COMPREPLY=($(compgen -W "max min" -- "$cur"))
      return
      ;;
    --layout)
      COMPREPLY=($(compgen -W "demo solver" -- "$cur"))
      return
      ;;
    --response)
      COMPREPLY=($(compgen -W "linear curved" -- "$cur"))
      return
      ;;
    --health-exclude)
      COMPREPLY=($(compgen -W "none failed suspect" -- "$cur"))
      return
      ;;
    --run-dir | --parent-dir | --curves)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    --key | --labels | --pretensioning | --report | --calibration | --calibration-figure | \
      --doe | --doe-json | --doe-figure | --figure | --points | --bounds | --json | --design)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --out)
      if [[ $command == prepare-key || $command == suggest ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
      else
        COMPREPLY=($(compgen -d -- "$cur"))
      fi
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --runs | --key-name | --max-time | --label | --neg-threshold | --pos-threshold | \
      --pretensioning-time | --x-min | --x-max | --superplot-name | --scatterplot-name | \
      --workbook-name | --jobs | --seed | --states | --nodes | --belt-parts | --left-asis | \
      --right-asis | --frame-nodes | --outlier-distance | --health-energy-ratio | \
      --health-hourglass | --health-sliding | --health-added-mass | --health-time-step | \
      --count | --scatter)
      return  # a number or a name of the user's
      ;;
  esac

  if [[ $cur == -* || -z $positional ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ $positional == folder ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -o filenames -o bashdefault -F _submarining_cli submarining-cli
