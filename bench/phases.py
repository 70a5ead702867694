#!/usr/bin/env python3
"""Phase profile of one conversion from perf samples with call chains:
  perf record -g -o perf.data build/bench/cli/rivo2quildo-cli IN OUT
  perf script -i perf.data | python3 bench/phases.py
Each sample goes to the phase its stack shows (system call, or the function running)."""

import sys, collections
c = collections.Counter()
stack = []
def flush(st):
    if not st:
        return
    s = ' '.join(st)
    top = st[0]
    if 'ksys_read' in s: k = 'read'
    elif 'ksys_write' in s: k = 'write'
    elif 'munmap' in s: k = 'munmap'
    elif 'fsync' in s: k = 'fsync'
    elif 'rename' in s: k = 'rename'
    elif 'exit_mmap' in s or 'do_exit' in s or 'do_group_exit' in s: k = 'exit'
    elif 'SetLines' in top or 'CutLines' in top or 'CloseGroup' in top: k = 'lines'
    elif 'DecoupeChaine' in top or 'FindAvx2' in top or 'TrouverSeparateurs' in top: k = 'fields'
    elif 'Passer' in top: k = 'records'  # the pass over the records, their cut inlined
    elif 'exc_page_fault' in s: k = 'pagefault-other'
    elif any(x in top for x in ['memmove', 'memcmp', 'LireValeurs', 'IndiceNiveau', 'InFullGroup', 'ConvertirFichier',
                                'memset', 'Reserve', 'Copier', 'Taille', 'Share', 'memcpy', 'Clear', 'CloseGroup']): k = 'conv'
    else: k = 'other:' + top
    c[k] += 1
for line in sys.stdin:
    line = line.strip()
    if line.startswith('rivo2quildo-cli '):
        flush(stack); stack = []
    elif line:
        parts = line.split(None, 1)
        stack.append(parts[1] if len(parts) > 1 else line)
flush(stack)
t = sum(c.values())
for k, v in c.most_common(12):
    print(f'{k:60s} {100 * v / t:5.1f} %')
print(f'{t} samples')
