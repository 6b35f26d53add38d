#!/usr/bin/env bash
# Holds the source folders to their layers, so that dependencies run one way: a folder's files
# include, and its CMake target links, only folders below it. Folders of one rank are peers and
# use none of each other, so no two folders can need each other. Lists every breach and fails; the
# argument is the source tree (by default the one this script lies in).
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Lowest first. The target of a folder is fabulor_ and the folder's last name.
ranks=(
    "platform"
    "app/shared"
    "player"
    "library update help"
    "app"
)

declare -A rank_of=() folder_of_target=()
folders=()
for rank in "${!ranks[@]}"; do
    read -r -a peers <<<"${ranks[$rank]}"
    for folder in "${peers[@]}"; do
        folders+=("$folder")
        rank_of[$folder]=$rank
        folder_of_target[fabulor_${folder##*/}]=$folder
    done
done
order=$(printf '%s < ' "${ranks[@]}" | sed -e 's/ < $//' -e 's/\([a-z]\) \([a-z]\)/\1, \2/g')

# The layer folder that holds a path relative to the tree: the longest one that is its prefix.
owner() {
    local path=$1 best="" folder
    for folder in "${!rank_of[@]}"; do
        if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then
            best=$folder
        fi
    done
    printf '%s' "$best"
}

breaches=0
breach() {
    echo "$1" >&2
    breaches=$((breaches + 1))
}

may_use() {
    local user=$1 used=$2
    [[ $used == "$user" ]] || ((rank_of[$used] < rank_of[$user]))
}

for folder in "${folders[@]}"; do
    if [[ ! -d $top/$folder ]]; then
        breach "$folder: the folder is missing"
        continue
    fi

    while IFS= read -r -d '' file; do
        relative=${file#"$top"/}
        [[ $(owner "$relative") == "$folder" ]] || continue
        while IFS=: read -r line text; do
            [[ $text =~ include[[:space:]]*[\"\<]([^\">]*) ]] || continue
            included=${BASH_REMATCH[1]}
            if [[ $included == *../* ]]; then
                breach "$relative:$line: includes $included, a relative path out of its folder"
                continue
            fi
            used=$(owner "$included")
            if [[ -n $used ]] && ! may_use "$folder" "$used"; then
                breach "$relative:$line: $folder includes $included, but $used is not below $folder"
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
    done < <(find "$top/$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) \
        -print0 | sort -z)

    cmake_file=$top/$folder/CMakeLists.txt
    if [[ ! -f $cmake_file ]]; then
        breach "$folder: has no CMakeLists.txt"
        continue
    fi
    # Every target_link_libraries call on one line, with the comments dropped; the first argument
    # is the target that links the others.
    while IFS= read -r call; do
        read -r -a arguments <<<"${call#*(}"
        if printf '%s\n' "${arguments[@]:1}" | grep -q 'fabulor_\$'; then
            breach "$folder/CMakeLists.txt: links a target named through a variable"
        fi
        for target in $(printf '%s\n' "${arguments[@]:1}" | grep -oE 'fabulor_[A-Za-z0-9_]+'); do
            used=${folder_of_target[$target]:-}
            if [[ -z $used ]]; then
                breach "$folder/CMakeLists.txt: links $target, which is no layer's target"
            elif ! may_use "$folder" "$used"; then
                breach "$folder/CMakeLists.txt: links $target, but $used is not below $folder"
            fi
        done
    done < <(sed -e 's/#.*//' "$cmake_file" | tr '\n' ' ' |
        grep -oE 'target_link_libraries[[:space:]]*\([^)]*' || true)
done

if ((breaches > 0)); then
    echo "The layers run one way, lowest first: $order." >&2
    exit 1
fi
echo "The layers run one way: $order."
