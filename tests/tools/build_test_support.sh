# Sourced by the tests that build the programs again in a clean copy of the source.
#   check NAME GOT WANTED   counts a pass, or prints both and counts a failure
#   clean_copy SOURCE_DIR BUILD_DIR TO
#                           copies the source to TO, leaving out build folders and data
#                           (BUILD_DIR among them, wherever it lies in the source)
failures=0
passed=0

check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED %s\n--- got:\n%s\n--- wanted:\n%s\n' "$1" "$2" "$3"
  fi
}

clean_copy() {
  local excludes=(--exclude=./.git --exclude='./build*' --exclude=./data)
  case $2 in "$1"/*) excludes+=(--exclude="./${2#"$1"/}") ;; esac
  mkdir -p "$3"
  tar -C "$1" "${excludes[@]}" -cf - . | tar -C "$3" -xf -
}
