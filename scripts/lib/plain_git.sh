# shellcheck shell=bash
# Sourced by the scripts that archive a commit: plain_git runs git in the repository at $root
# without the user's settings that would change the bytes it writes: the modes of archive
# members (tar.umask), line-end conversion and attributes from outside the tree.
#   plain_git archive "$commit" debian | tar -C "$out" -xf -
plain_git() {
  git -C "$root" -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf \
    -c core.attributesFile=/dev/null "$@"
}
