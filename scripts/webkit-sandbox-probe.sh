#!/usr/bin/env bash
# Tells whether WebKit's bubblewrap sandbox can start here: CI runs inside a sandbox of its own,
# where unprivileged namespaces may be refused. Exit 0: the sandbox works.
command -v bwrap >/dev/null 2>&1 || exit 1
bwrap --ro-bind / / --unshare-all --die-with-parent true >/dev/null 2>&1
