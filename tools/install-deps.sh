#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only those missing.
#   install-deps.sh        the desktop game, its tools and tests
#   install-deps.sh web    also the web version's: emscripten, Debian's source packages of its
#                          libraries (deb-src lines are added for the installed suite), Chromium
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
pkgs=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libtweeny-dev
  libhowardhinnant-date-dev libssl-dev liblzma-dev xz-utils uuid-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx fonts-noto-color-emoji xvfb xauth xdotool x11-apps netpbm python3
)
updated=0
if [ "${1:-}" = web ]; then
  pkgs+=(emscripten dpkg-dev tcl chromium chromium-driver python3-selenium libharfbuzz-bin optipng)
  # apt-get source needs deb-src lines: the same archives and suites as Debian's deb lines.
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding deb-src lines for Debian's source packages"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $SUDO tee /etc/apt/sources.list.d/petalune-deb-src.sources >/dev/null
    else
      grep -E '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        $SUDO tee /etc/apt/sources.list.d/petalune-deb-src.list >/dev/null
    fi
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    updated=1
  fi
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
[ $updated -eq 1 ] || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
