#!/usr/bin/env bash
# rtl's layout: every header is named after its body (NAME.cpp, or
# NAME_posix.cpp / NAME_win32.cpp / NAME_memory.cpp, the web page's), unless
# it is header-only by design; a body in parts (NAME_posix_PART.cpp) shares a
# private header (NAME_posix.h) that only its parts include; the line list
# includes neither the file backend nor the encoding step; and no system call
# is made outside the system-call tables, so that the fault suites can reach
# every one.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/test.d/lib/checks.sh

# Header-only by design: a type alias, the table's template.
header_only="AnsiString SysCall"

for header in rtl/*.h; do
  name=$(basename "$header" .h)
  case " $header_only " in *" $name "*) continue ;; esac
  check "$header has no body named after it (rtl/$name.cpp, rtl/${name}_posix.cpp, rtl/${name}_win32.cpp or rtl/${name}_memory.cpp)" \
    bash -c "[ -e rtl/$name.cpp ] || [ -e rtl/${name}_posix.cpp ] || [ -e rtl/${name}_win32.cpp ] || [ -e rtl/${name}_memory.cpp ]"
done

# The line list holds lines: reading a file and deciding its encoding are the
# caller's steps (LoadFromFile, ConvertirFichier), not the container's.
for file in rtl/Classes.h rtl/Classes.cpp; do
  check "$file includes the file backend or the encoding step" \
    bash -c "! grep -qE '#include \"rtl/(FileIO(_[a-z]+)?|InputEncoding|LoadFromFile)\.h\"' $file"
done

# A body's parts: their header and the body they belong to exist, and no
# other file includes the parts' private header.
for part in rtl/*_posix_*.cpp rtl/*_win32_*.cpp; do
  [ -e "$part" ] || continue
  base=$(basename "$part" .cpp)
  body=${base%_*}
  check "$part is a part of rtl/$body.cpp, which has its private header rtl/$body.h" \
    bash -c "[ -e rtl/$body.cpp ] && [ -e rtl/$body.h ] && grep -q '#include \"rtl/$body.h\"' $part"
done
for private in rtl/*_posix.h rtl/*_win32.h; do
  [ -e "$private" ] || continue
  body=$(basename "$private" .h)
  outside=$(grep -rlF "#include \"rtl/$body.h\"" rtl cli core ui vcl tests fuzz bench 2>/dev/null |
    grep -vxE "rtl/$body(_[a-z]+)?\.cpp|rtl/$body\.h")
  check "rtl/$body.h is private to rtl/$body*.cpp (included by: $(echo $outside))" test -z "$outside"
done

# The tables themselves, and what their entries wrap.
tables="rtl/SysCall.h rtl/SysCallsPosix.h rtl/SysCallsPosix.cpp rtl/SysCallsWin32.h rtl/SysCallsWin32.cpp"
# Every entry's name, the calls the wrappers make, and others a change might reach for.
entries=$(sed -n 's/^ *X(\([A-Za-z_0-9]*\),.*/\1/p' rtl/SysCallsPosix.h rtl/SysCallsWin32.h)
wrapped=$(grep -ohP '(?<![\w:])::\K[a-z_][a-z_0-9]*(?=\()' rtl/SysCallsPosix.cpp 2>/dev/null | sort -u)
others="open creat stat lstat unlink rename link symlink readlink mkdir rmdir chmod chown truncate dup dup2 pipe
  fork kill signal sigprocmask getpid getuid mkstemp pread pwrite lseek fdatasync ioctl posix_fallocate
  GetFileAttributesW SetFileAttributesW CopyFileW CreateDirectoryW RemoveDirectoryW GetTempFileNameW"
names=$(echo $entries $wrapped $others | tr ' ' '\n' | sort -u | paste -sd'|')
[ -n "$entries" ] || fail "no table entries read from rtl/SysCallsPosix.h and rtl/SysCallsWin32.h"

for file in rtl/*.h rtl/*.cpp; do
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
echo "rtl layout: every header has its body, every system call goes through the tables"
