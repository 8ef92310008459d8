#!/usr/bin/env python3
# The whole atlas job on real image sets, with and without trimming,
# rotation and the automatic sheet size: the time and peak memory of
# morvane-layout (medians of runs taken in turn, /usr/bin/time), and the
# sheet and fill that each option gives on each set.
#   bench/atlas-job.py build/native/tools/morvane-layout /usr/share/icons [FOLDER...] [--runs N]
# The first folder is timed; every folder gets the fill table.
import os, re, statistics, struct, subprocess, sys, tempfile

args = sys.argv[1:]
runs = 5
if '--runs' in args:
    at = args.index('--runs')
    runs = int(args[at + 1])
    del args[at:at + 2]
if len(args) < 2:
    sys.exit('usage: atlas-job.py TOOL FOLDER [FOLDER...] [--runs N]')
tool, folders = args[0], args[1:]


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def timed(command):
    """Seconds of wall clock, of processor (user + system) and the peak
    resident set in MB of one run; its output goes nowhere."""
    with tempfile.NamedTemporaryFile('r') as times:
        done = subprocess.run(['/usr/bin/time', '-o', times.name, '-f', '%e %U %S %M'] + command,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.exit(f'atlas-job.py: {" ".join(command)} failed: {done.stderr.strip()}')
        wall, user, system, kb = times.read().split()
    return float(wall), float(user) + float(system), int(kb) / 1024


def takes(extra):
    """Whether the tool takes these options with --images and --atlas."""
    with tempfile.TemporaryDirectory() as folder:
        done = run([tool, '--images', folders[0], '--atlas', os.path.join(folder, 'a.png')] + extra)
    return done.returncode == 0


HEAD = re.compile(r'(?:side (\d+)|(\d+) x (\d+)).*: (\d+) placed, (\d+) unplaced, '
                  r'area (\d+) of (\d+) \(([\d.]+)% filled\)')


def sheet_of(command, png):
    """The sheet that a job gives: from its atlas's header, or its text."""
    done = run(command)
    if png:
        with open(png, 'rb') as atlas:
            width, height = struct.unpack('>II', atlas.read(24)[16:24])
        return f'{width} x {height}'
    found = HEAD.search(done.stdout.splitlines()[0] if done.stdout else '')
    if done.returncode != 0 or not found:
        sys.exit(f'atlas-job.py: {" ".join(command)} failed: {done.stderr.strip()}')
    side, width, height = found.groups()[:3]
    return f'{side} x {side}' if side else f'{width} x {height}'


NEW = ['--trim', '--rotate', '--size', 'auto', '--padding', '1']
OLD = ['--side', 'auto', '--padding', '1']

with tempfile.TemporaryDirectory() as scratch:
    atlas = ['--atlas', os.path.join(scratch, 'atlas.png')]
    # Each new option's own share beside the whole.
    jobs = [('--side auto --padding 1', OLD), ('--trim --side auto --padding 1', ['--trim'] + OLD),
            ('--rotate --size auto --padding 1', NEW[1:]), (' '.join(NEW), NEW),
            ('--side auto --padding 1 --atlas', OLD + atlas)]
    if takes(NEW):
        jobs.append((' '.join(NEW) + ' --atlas', NEW + atlas))
    else:
        # The atlas does not draw turned pixels: the rest of the job without them.
        unturned = [o for o in NEW if o != '--rotate']
        jobs.append((' '.join(unturned) + ' --atlas (no --rotate: the atlas refuses it)',
                     unturned + atlas))
    samples = {name: [] for name, _ in jobs}
    for _ in range(runs):
        for name, options in jobs:
            samples[name].append(timed([tool, '--images', folders[0]] + options))
    print(f'The job on {folders[0]}: medians of {runs} runs in turn (runs in parentheses)\n')
    print('| options | sheet | wall clock s | processor s | peak memory MB |')
    print('|---|---|---|---|---|')
    for name, options in jobs:
        cells = [sheet_of([tool, '--images', folders[0]] + options,
                          atlas[1] if atlas[1] in options else None)]
        for i in range(3):
            values = [s[i] for s in samples[name]]
            spread = ', '.join(f'{v:.3g}' for v in values)
            cells.append(f'{statistics.median(values):.3g} ({spread})')
        print(f'| `{name}` | ' + ' | '.join(cells) + ' |')

FILLS = [('square, as before', ['--side', 'auto']),
         ('trimmed', ['--trim', '--side', 'auto']),
         ('any sheet size', ['--size', 'auto']),
         ('any size, rotated', ['--rotate', '--size', 'auto']),
         ('trimmed, any size', ['--trim', '--size', 'auto']),
         ('trimmed, any size, rotated', ['--trim', '--rotate', '--size', 'auto']),
         ('trimmed, rotated, at most 8192 x 8192',
          ['--trim', '--rotate', '--size', 'auto', '--max-size', '8192x8192']),
         ('trimmed, rotated, powers of two',
          ['--trim', '--rotate', '--size', 'auto', '--pot'])]
for folder in folders:
    print(f'\nThe sheet of {folder}, padding 1\n')
    print('| options | sheet | sheet area | against the square | images\' area | fill |')
    print('|---|---|---|---|---|---|')
    first = None
    for name, options in FILLS:
        done = run([tool, '--images', folder, '--padding', '1'] + options)
        found = HEAD.search(done.stdout.splitlines()[0] if done.stdout else '')
        if done.returncode != 0 or not found:
            sys.exit(f'atlas-job.py: {name} on {folder} failed: {done.stderr.strip()}')
        side, width, height, _, unplaced, area, sheet, fill = found.groups()
        size = f'{side} x {side}' if side else f'{width} x {height}'
        first = first or int(sheet)
        print(f'| {name} | {size} | {int(sheet):,} | {int(sheet) / first:.1%} | '
              f'{int(area):,} | {fill} %' + (f', {unplaced} left out' if unplaced != '0' else '') +
              ' |')
