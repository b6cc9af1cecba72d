# Tells whether the processes that a command started have all ended, for the
# commands that run tests (test.sh, kwin-checks.sh), which source this file.
# Each process started from here on carries a mark in its environment, handed
# down to its children, also to those that outlive their parents.
#
#   mark_processes          exports the mark
#   processes_left_behind   waits up to 10 s for the marked processes to end;
#                           if some remain, names them, ends them and fails

mark_processes() {
  export FLAGWATCH_PROCESS_MARK="$$-$(date +%s%N)"
}

# The marked processes other than this shell, read without starting any.
marked_processes() {
  local environ pid variable
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    while IFS= read -r -d '' variable; do
      if [[ $variable == "FLAGWATCH_PROCESS_MARK=$FLAGWATCH_PROCESS_MARK" ]]; then
        echo "$pid"
        break
      fi
    done 2>/dev/null <"$environ"
  done
}

processes_left_behind() {
  local left=() _
  for _ in $(seq 50); do
    mapfile -t left < <(marked_processes)
    [[ ${#left[@]} -eq 0 ]] && return 0
    sleep 0.2
  done
  echo "processes that the tests started and left behind:" >&2
  ps -o pid=,ppid=,args= -p "$(IFS=,; echo "${left[*]}")" >&2 || true
  kill "${left[@]}" 2>/dev/null || true
  return 1
}
