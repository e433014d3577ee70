# Sourced by the scripts: what they share.

# Sets the array asRoot to what runs a command as root: nothing as root,
# sudo otherwise. Returns 1, setting nothing, when neither can be had.
rootPrefix() {
  if [ "$(id -u)" -eq 0 ]; then
    asRoot=()
  elif command -v sudo >/dev/null 2>&1; then
    asRoot=(sudo)
  else
    return 1
  fi
}

# The number of parallel build and test jobs: SIVIA_JOBS, or one per core.
buildJobs() {
  local jobs=${SIVIA_JOBS:-$(nproc)}
  case $jobs in
    '' | *[!0-9]* | 0*)
      echo "SIVIA_JOBS='$jobs': expected a whole number of jobs, 1 or more" >&2
      exit 2
      ;;
  esac
  echo "$jobs"
}
