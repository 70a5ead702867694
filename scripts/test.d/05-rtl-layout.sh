#!/usr/bin/env bash
# rtl's layout: what every system shares at rtl/'s top, each system's code in
# its own folder (posix/, win32/, memory/ for the web page), the same file
# names in each. Every header is named after its body, unless header-only by
# design; a body in parts (NAME_PART.cpp) shares a private header (NAME.h)
# that only its parts include; the top never includes a system's folder, nor
# one system another's; the line list includes neither the file backend nor
# the encoding step; and no system call is made outside the system-call
# tables, so that the fault suites can reach every one.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/test.d/lib/checks.sh

systems="posix win32 memory"
# Header-only by design: a type alias, the table's template.
header_only="AnsiString SysCall"

for dir in rtl/*/; do
  dir=${dir%/}
  check "$dir is not a system's folder ($systems)" bash -c "case ' $systems ' in *' $(basename "$dir") '*) ;; *) false ;; esac"
done
check "rtl/ has stray system files at its top: $(ls rtl | grep -E '_(posix|win32|memory)' | paste -sd' ')" \
  bash -c "! ls rtl | grep -qE '_(posix|win32|memory)'"

for header in rtl/*.h; do
  name=$(basename "$header" .h)
  case " $header_only " in *" $name "*) continue ;; esac
  check "$header has no body named after it (rtl/$name.cpp or rtl/<system>/$name.cpp)" \
    bash -c "[ -e rtl/$name.cpp ] || ls rtl/*/$name.cpp >/dev/null 2>&1"
done
for header in rtl/*/*.h; do
  dir=$(dirname "$header"); name=$(basename "$header" .h)
  check "$header has no body in its folder ($dir/$name.cpp or its parts $dir/${name}_*.cpp)" \
    bash -c "[ -e $dir/$name.cpp ] || ls $dir/${name}_*.cpp >/dev/null 2>&1"
done

# The top is every system's: it includes no system folder. A system's folder
# includes the top and itself, never another system.
for file in rtl/*.h rtl/*.cpp; do
  found=$(grep -nE '#include "rtl/[a-z0-9]+/' "$file")
  check "$file, shared by every system, includes a system's folder: $found" test -z "$found"
done
for sys in $systems; do
  for file in rtl/$sys/*; do
    [ -e "$file" ] || continue
    found=$(grep -nE '#include "rtl/[a-z0-9]+/' "$file" | grep -v "\"rtl/$sys/")
    check "$file includes another system's folder: $found" test -z "$found"
  done
  # Outside rtl, only the tests reach into a system's folder (fault tables),
  # and the web page into the memory files it fills.
  outside=$(grep -rlE "#include \"rtl/$sys/" cli core ui vcl fuzz bench web 2>/dev/null |
    grep -vx "web/Page.cpp")
  check "rtl/$sys/ is included from outside rtl and the tests: $(echo $outside)" test -z "$outside"
done

# The list holds lines or fields: reading a file and deciding its encoding are the
# caller's steps (LoadFromFile, which ConvertirFichier calls), not the
# container's.
for file in rtl/Classes.h rtl/Classes.cpp; do
  check "$file includes the file backend or the encoding step" \
    bash -c "! grep -qE '#include \"rtl/(FileIO|InputEncoding|LoadFromFile)\.h\"' $file"
done

# A body's parts: the private header they share exists and is included by
# them only.
for part in rtl/*/*_*.cpp; do
  [ -e "$part" ] || continue
  dir=$(dirname "$part"); base=$(basename "$part" .cpp); body=${base%%_*}
  check "$part is a part of $dir/$body.cpp, which has its private header $dir/$body.h" \
    bash -c "[ -e $dir/$body.cpp ] && [ -e $dir/$body.h ] && grep -q '#include \"$dir/$body.h\"' $part"
done
for part in rtl/*/*_*.cpp; do
  [ -e "$part" ] || continue
  dir=$(dirname "$part"); base=$(basename "$part" .cpp); body=${base%%_*}
  outside=$(grep -rlF "#include \"$dir/$body.h\"" rtl cli core ui vcl tests fuzz bench web 2>/dev/null |
    grep -vxE "$dir/$body(_[a-z]+)?\.(cpp|h)")
  check "$dir/$body.h is private to $dir/$body*.cpp (included by: $(echo $outside))" test -z "$outside"
done

# The tables themselves, and what their entries wrap.
tables="rtl/SysCall.h rtl/posix/SysCalls.h rtl/posix/SysCalls.cpp rtl/win32/SysCalls.h rtl/win32/SysCalls.cpp"
# Every entry's name, the calls the wrappers make, and others a change might reach for.
entries=$(sed -n 's/^ *X(\([A-Za-z_0-9]*\),.*/\1/p' rtl/posix/SysCalls.h rtl/win32/SysCalls.h)
wrapped=$(grep -ohP '(?<![\w:])::\K[a-z_][a-z_0-9]*(?=\()' rtl/posix/SysCalls.cpp 2>/dev/null | sort -u)
others="open creat stat lstat unlink rename link symlink readlink mkdir rmdir chmod chown truncate dup dup2 pipe
  fork kill signal sigprocmask getpid getuid mkstemp pread pwrite lseek fdatasync ioctl posix_fallocate
  GetFileAttributesW SetFileAttributesW CopyFileW CreateDirectoryW RemoveDirectoryW GetTempFileNameW"
names=$(echo $entries $wrapped $others | tr ' ' '\n' | sort -u | paste -sd'|')
[ -n "$entries" ] || fail "no table entries read from rtl/posix/SysCalls.h and rtl/win32/SysCalls.h"

for file in rtl/*.h rtl/*.cpp rtl/*/*.h rtl/*/*.cpp; do
  case " $tables " in *" $file "*) continue ;; esac
  # Comments out first; a call is NAME( not after . -> or a qualifier.
  code=$(sed 's://.*$::' "$file")
  by_name=$(grep -nP "(?<![\w.>:])(::)?($names)\s*\(" <<<"$code")
  # Any other call qualified with the global scope: the system's, in this code.
  global=$(grep -nP '(?<![\w:])::(?!GetLastError\b)[A-Za-z_]\w*\s*\(' <<<"$code")
  [ -z "$by_name$global" ] ||
    fail "$file calls the system outside the tables:"$'\n'"$(printf '%s\n' "$by_name" "$global" | sed '/^$/d' | sort -t: -k1,1n -u)"
done

finish
echo "rtl layout: each system in its folder, every header has its body, every system call goes through the tables"
