#!/usr/bin/env python3
"""Checks a disk-audio capture of a new game with a laser fired in its first
two seconds: the two-note chord exact to the sample from a buffer start, and
the laser's noise burst on top of it.

Usage: sound_check.py AUDIO.raw (signed 8-bit mono, as the callback made it)
"""
import struct, sys

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def fail(message):
    print('FAIL:', message, file=sys.stderr)
    sys.exit(1)

raw = open(sys.argv[1], 'rb').read()
stream = [b - 256 if b > 127 else b for b in raw]
buffer = 1024
start = next((i for i, v in enumerate(stream) if v != 0), None)
if start is None:
    fail('the stream is silent')
if start % buffer:
    fail(f'the chord starts at byte {start}, not at the start of a buffer')

# The two new-game notes as the synthesizer makes them: level 7 x 4 each,
# phase steps 15 and 15.03 in 32-bit floats, a sign change at each wrap
# past 1000, for 49 buffers.
def square(frequency, count):
    phase, sign, step, out = 0.0, 1, f32(frequency), []
    for _ in range(count):
        phase = f32(phase + step)
        if phase > 1000:
            sign, phase = -sign, f32(phase - 1000)
        out.append(28 * sign)
    return out

length = 49 * buffer
chord = [a + b for a, b in zip(square(15, length), square(15.03, length))]
heard = stream[start:start + length]
if len(heard) < length:
    fail(f'the capture ends {length - len(heard)} samples into the chord')
if heard[:66] != [56] * 66 or heard[66] != -56:
    fail(f'the chord does not open with 66 samples of 56 and then -56: {heard[:70]}')

# Everything the chord does not explain is the noise voice.
rest = [h - c for h, c in zip(heard, chord)]
laser = next((i for i, v in enumerate(rest) if v != 0), None)
if laser is None:
    fail('no laser sound during the chord')
if laser % buffer:
    fail(f'the laser starts {laser} samples into the chord, not at a buffer start')
for i in range(laser):
    if heard[i] != chord[i]:
        fail(f'sample {i} of the chord is {heard[i]}, expected {chord[i]}')
print(f'ok: chord of 56/0/-56 exact for {laser // buffer} buffers, 1000/15 and 1000/15.03 sample sign spacing')

# The laser: +1 until the first wrap (sample 6 at phase step 200), then a new
# random value every 5 or so samples, within half of level 20 x 4.
burst = rest[laser:laser + 3 * buffer]
if len(burst) < 3 * buffer:
    fail('the capture ends inside the laser')
if burst[:5] != [1] * 5:
    fail(f'the laser does not open with five samples of +1: {burst[:12]}')
if min(burst) < -40 or max(burst) > 40:
    fail(f'laser noise outside -40..40: {min(burst)}..{max(burst)}')
runs, count = [], 1
for a, b in zip(burst[5:buffer], burst[6:buffer]):
    if a == b:
        count += 1
    else:
        runs.append(count)
        count = 1
steps = [r for r in runs if r not in (5, 6)]
if len(runs) < 150 or len(steps) > len(runs) // 10:
    fail(f'laser noise does not change every 5 samples: runs {runs[:30]}')
if len(set(burst)) < 30:
    fail(f'laser noise takes only {len(set(burst))} values')
print(f'ok: laser noise burst from buffer {laser // buffer} of the chord, {len(set(burst))} values within -40..40')
