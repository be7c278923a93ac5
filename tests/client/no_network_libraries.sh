#!/usr/bin/env bash
# The game loads no network or TLS library: those are its network helper's
# alone (net/), which it runs only for a network command.
# usage: no_network_libraries.sh GAME
set -euo pipefail
game=${1:?usage: $0 GAME}
listing=$(ldd "$game")
network=$(grep -E 'lib(curl|ssl|crypto|gnutls|nettle|hogweed|nghttp|ssh|ldap|lber|sasl|krb5|gssapi|k5crypto|psl|rtmp|brotli|idn2)[.-]' <<<"$listing" || true)
if [ -n "$network" ]; then
  echo "FAIL: $game loads network or TLS libraries:" >&2
  echo "$network" >&2
  exit 1
fi
echo "ok: $game loads $(grep -c '=>' <<<"$listing") libraries, none for the network or TLS"
