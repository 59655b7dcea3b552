# Sourced by the build scripts: ensure_packages PKG... installs the Debian
# packages that are not there yet (apt-get update once per run).
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg -s "$package" >/dev/null 2>&1; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    if [ -z "${NUVUTILS_APT_UPDATED:-}" ]; then
        $sudo apt-get update -q
        export NUVUTILS_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The packages every build needs.
NUVUTILS_BUILD_PACKAGES=(cmake g++ ninja-build pkg-config libgtest-dev python3 libpng-dev libjpeg62-turbo-dev libcli11-dev libimagequant-dev libvips-dev)
