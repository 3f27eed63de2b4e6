#!/usr/bin/env python3
"""Names private to a source file (an unnamed namespace or `static`) that another
file of the same target also defines. A unity build compiles several files of one
target as one, so such a pair breaks the build as soon as the two land in one batch;
this finds them before that happens. Prints each pair and exits 1 if any."""
import collections
import re
import subprocess
import sys

def target(path):
    parts = path.split('/')
    if parts[0] in ('tests', 'bench'):
        return '/'.join(parts[:-1])
    return 'server' if parts[0] == 'server' else 'core'

decl = re.compile(r'^(?:static\s+)?(?:inline\s+)?(?:constexpr\s+|const\s+)*[\w:<>,\s*&]+?\s+[*&]?(\w+)\s*(?:\(|=|\{|\[|;)')
kind = re.compile(r'^(?:struct|class|enum(?:\s+class)?|using)\s+(\w+)')
seen = collections.defaultdict(lambda: collections.defaultdict(set))
for path in subprocess.check_output(['git', 'ls-files', '*.cpp'], text=True).split():
    private = False
    for line in open(path, errors='replace'):
        line = line.rstrip('\n')
        if re.match(r'^namespace\s*\{', line):
            private = True
        elif private and re.match(r'^\}\s*//\s*namespace', line):
            private = False
        elif (private or line.startswith('static ')) and line[:1].strip() and not line.startswith(('//', '#', '}', '{')):
            m = kind.match(line) or decl.match(line)
            if m:
                seen[target(path)][m.group(1)].add(path)
clashes = [(t, n, sorted(f)) for t, names in seen.items() for n, f in names.items() if len(f) > 1]
for t, n, files in clashes:
    print(f'{t}: "{n}" is private to each of {", ".join(files)}; rename one or share it')
sys.exit(1 if clashes else 0)
