#!/usr/bin/env python3
"""Generator of the country flags the dedicated views draw.

Each flag is a small flat drawing of our own (bands, crosses, discs, stars)
on a 40 x 30 canvas, written as an SVG file assets/flags/<cc>.svg. The
drawings are simplified on purpose: they are read at 22 to 40 px wide.

Usage:
  gen_flags.py [--out DIR]   write the flags (default: assets/flags)
  gen_flags.py --check       compare the checked-in flags with what this
                             script makes; exit 1 when any differs, is
                             missing or is not one of ours
"""

import argparse
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
FLAGS_DIR = os.path.join(ROOT, 'assets', 'flags')

W, H = 40, 30

RED = '#D52B1E'
WHITE = '#FFFFFF'
BLUE = '#0A3A8C'
NAVY = '#012169'
GREEN = '#1B7F3B'
YELLOW = '#FFCC00'
BLACK = '#111111'
ORANGE = '#F28C28'


def num(value):
    text = f'{value:.2f}'.rstrip('0').rstrip('.')
    return '0' if text == '-0' else text


def rect(x, y, w, h, fill):
    return f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}" fill="{fill}"/>'


def circle(cx, cy, r, fill):
    return f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" fill="{fill}"/>'


def polygon(points, fill):
    text = ' '.join(f'{num(x)},{num(y)}' for x, y in points)
    return f'<polygon points="{text}" fill="{fill}"/>'


def star(cx, cy, r, fill, points=5, inner=0.4, turn=0.0):
    corners = []
    for i in range(points * 2):
        radius = r if i % 2 == 0 else r * inner
        angle = -math.pi / 2 + turn + i * math.pi / points
        corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(corners, fill)


def bands(colors, vertical=False, weights=None):
    weights = weights or [1] * len(colors)
    total = sum(weights)
    shapes = []
    offset = 0.0
    for color, weight in zip(colors, weights):
        size = (W if vertical else H) * weight / total
        shapes.append(rect(offset, 0, size, H, color) if vertical else rect(0, offset, W, size, color))
        offset += size
    return shapes


def nordic_cross(field, cross, thickness=4):
    return [rect(0, 0, W, H, field), rect(12, 0, thickness, H, cross),
            rect(0, (H - thickness) / 2, W, thickness, cross)]


def union_jack(x, y, w, h):
    # Diagonals, then the upright cross, all as plain shapes clipped by size.
    d = min(w, h) * 0.12
    shapes = [rect(x, y, w, h, NAVY)]
    shapes.append(polygon([(x, y), (x + d, y), (x + w, y + h - d), (x + w, y + h), (x + w - d, y + h),
                           (x, y + d)], WHITE))
    shapes.append(polygon([(x + w, y), (x + w, y + d), (x + d, y + h), (x, y + h), (x, y + h - d),
                           (x + w - d, y)], WHITE))
    shapes.append(rect(x + w * 0.42, y, w * 0.16, h, WHITE))
    shapes.append(rect(x, y + h * 0.38, w, h * 0.24, WHITE))
    shapes.append(rect(x + w * 0.45, y, w * 0.1, h, RED))
    shapes.append(rect(x, y + h * 0.42, w, h * 0.16, RED))
    return shapes


def flag_ae():
    return bands([GREEN, WHITE, BLACK]) + [rect(0, 0, 10, H, RED)]


def flag_au():
    shapes = [rect(0, 0, W, H, NAVY)] + union_jack(0, 0, 20, 15)
    shapes.append(star(10, 23, 3.6, WHITE, points=7, inner=0.45))
    for cx, cy, r in ((30, 7, 2.0), (25, 14, 2.0), (35, 12, 2.0), (30, 25, 2.2)):
        shapes.append(star(cx, cy, r, WHITE, points=7, inner=0.45))
    return shapes


def flag_br():
    return [rect(0, 0, W, H, '#009C3B'), polygon([(20, 3), (37, 15), (20, 27), (3, 15)], '#FFDF00'),
            circle(20, 15, 7, '#002776'),
            polygon([(13.2, 13.5), (26.8, 15.5), (26.8, 17), (13.2, 15)], WHITE)]


def flag_ca():
    leaf = [(20, 6), (21.5, 9), (24, 8), (23, 13), (26.5, 11), (26, 13.5), (28, 14.5), (24, 18), (24.5, 20),
            (20.6, 19.4), (20.6, 24), (19.4, 24), (19.4, 19.4), (15.5, 20), (16, 18), (12, 14.5), (14, 13.5),
            (13.5, 11), (17, 13), (16, 8), (18.5, 9)]
    return bands([RED, WHITE, RED], vertical=True, weights=[1, 2, 1]) + [polygon(leaf, RED)]


def flag_ch():
    return [rect(0, 0, W, H, RED), rect(17, 6, 6, 18, WHITE), rect(11, 12, 18, 6, WHITE)]


def flag_cl():
    return [rect(0, 0, W, 15, WHITE), rect(0, 15, W, 15, RED), rect(0, 0, 15, 15, '#0039A6'),
            star(7.5, 7.5, 4, WHITE)]


def flag_de():
    return bands([BLACK, '#DD0000', YELLOW])


def flag_es():
    return bands(['#AA151B', '#F1BF00', '#AA151B'], weights=[1, 2, 1]) + [rect(9, 11, 5, 8, '#AA151B')]


def flag_fr():
    return bands(['#0055A4', WHITE, '#EF4135'], vertical=True)


def flag_gb():
    return union_jack(0, 0, W, H)


def flag_hk():
    shapes = [rect(0, 0, W, H, '#DE2910')]
    for i in range(5):
        angle = -math.pi / 2 + i * 2 * math.pi / 5
        shapes.append(circle(20 + 4.2 * math.cos(angle), 15 + 4.2 * math.sin(angle), 3.2, WHITE))
    shapes.append(circle(20, 15, 1.6, '#DE2910'))
    return shapes


def flag_id():
    return bands([RED, WHITE])


def flag_ie():
    return bands(['#169B62', WHITE, '#FF883E'], vertical=True)


def flag_in():
    return bands(['#FF9933', WHITE, '#138808']) + [circle(20, 15, 4, '#000080'), circle(20, 15, 3.2, WHITE),
                                                   circle(20, 15, 1, '#000080')]


def flag_it():
    return bands(['#009246', WHITE, '#CE2B37'], vertical=True)


def flag_jp():
    return [rect(0, 0, W, H, WHITE), circle(20, 15, 9, '#BC002D')]


def flag_kr():
    shapes = [rect(0, 0, W, H, WHITE), circle(20, 15, 7.5, '#0047A0'),
              f'<path d="M12.5,15 A7.5,7.5 0 0 1 27.5,15 A3.75,3.75 0 0 1 20,15 A3.75,3.75 0 0 0 12.5,15 Z" '
              f'fill="#CD2E3A"/>']
    for cx, cy in ((7, 6), (33, 6), (7, 24), (33, 24)):
        for row in range(3):
            shapes.append(rect(cx - 3, cy - 2.5 + row * 2, 6, 1.2, BLACK))
    return shapes


def flag_mx():
    return bands(['#006847', WHITE, '#CE1126'], vertical=True) + [circle(20, 15, 3.5, '#8C5A2B'),
                                                                 circle(20, 15, 2, '#C99B3A')]


def flag_my():
    shapes = []
    for i in range(14):
        shapes.append(rect(0, i * H / 14, W, H / 14, '#CC0001' if i % 2 == 0 else WHITE))
    shapes.append(rect(0, 0, 20, 16, '#010066'))
    shapes.append(circle(8, 8, 5.5, YELLOW))
    shapes.append(circle(9.8, 8, 4.6, '#010066'))
    shapes.append(star(15, 8, 3.6, YELLOW, points=14, inner=0.5))
    return shapes


def flag_nl():
    return bands(['#AE1C28', WHITE, '#21468B'])


def flag_pl():
    return bands([WHITE, '#DC143C'])


def flag_se():
    return nordic_cross('#006AA7', '#FECC00')


def flag_sg():
    shapes = [rect(0, 0, W, 15, '#EF3340'), rect(0, 15, W, 15, WHITE), circle(9, 7.5, 5, WHITE),
              circle(11, 7.5, 4.6, '#EF3340')]
    for i in range(5):
        angle = -math.pi / 2 + i * 2 * math.pi / 5
        shapes.append(star(14 + 3 * math.cos(angle), 7.5 + 3 * math.sin(angle), 1.1, WHITE))
    return shapes


def flag_tw():
    shapes = [rect(0, 0, W, H, '#FE0000'), rect(0, 0, 20, 15, '#000095'),
              star(10, 7.5, 5.2, WHITE, points=12, inner=0.6)]
    shapes.append(circle(10, 7.5, 2.6, '#000095'))
    shapes.append(circle(10, 7.5, 2.1, WHITE))
    return shapes


def flag_us():
    shapes = []
    for i in range(13):
        shapes.append(rect(0, i * H / 13, W, H / 13, '#B22234' if i % 2 == 0 else WHITE))
    shapes.append(rect(0, 0, 17, 7 * H / 13, '#3C3B6E'))
    for row in range(5):
        for col in range(6 if row % 2 == 0 else 5):
            x = 1.6 + col * 2.8 + (1.4 if row % 2 else 0)
            shapes.append(circle(x, 1.7 + row * 3.1, 0.6, WHITE))
    return shapes


def flag_za():
    return [rect(0, 0, W, 15, '#E03C31'), rect(0, 15, W, 15, '#001489'),
            polygon([(0, 0), (4, 0), (17, 11), (W, 11), (W, 19), (17, 19), (4, H), (0, H)], WHITE),
            polygon([(0, 2), (1.5, 0), (4, 0), (18, 12), (W, 12), (W, 18), (18, 18), (4, H), (1.5, H), (0, 28)],
                    '#007749'),
            polygon([(0, 4.5), (13, 15), (0, 25.5)], YELLOW),
            polygon([(0, 6.5), (10.5, 15), (0, 23.5)], BLACK)]


FLAGS = {
    'ae': flag_ae, 'au': flag_au, 'br': flag_br, 'ca': flag_ca, 'ch': flag_ch, 'cl': flag_cl,
    'de': flag_de, 'es': flag_es, 'fr': flag_fr, 'gb': flag_gb, 'hk': flag_hk, 'id': flag_id,
    'ie': flag_ie, 'in': flag_in, 'it': flag_it, 'jp': flag_jp, 'kr': flag_kr, 'mx': flag_mx,
    'my': flag_my, 'nl': flag_nl, 'pl': flag_pl, 'se': flag_se, 'sg': flag_sg, 'tw': flag_tw,
    'us': flag_us, 'za': flag_za,
}


def svg(code):
    body = '\n'.join('  ' + shape for shape in FLAGS[code]())
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {W} {H}" width="{W}" height="{H}">\n'
            f'{body}\n</svg>\n')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--out', default=FLAGS_DIR)
    parser.add_argument('--check', action='store_true')
    args = parser.parse_args()
    if args.check:
        faults = []
        for code in sorted(FLAGS):
            path = os.path.join(FLAGS_DIR, code + '.svg')
            if not os.path.exists(path):
                faults.append(f'missing: {path}')
                continue
            with open(path, encoding='utf-8') as handle:
                if handle.read() != svg(code):
                    faults.append(f'stale: {path}')
        for name in sorted(os.listdir(FLAGS_DIR)) if os.path.isdir(FLAGS_DIR) else []:
            if name.endswith('.svg') and name[:-4] not in FLAGS:
                faults.append(f'not generated: {name}')
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    os.makedirs(args.out, exist_ok=True)
    for code in sorted(FLAGS):
        with open(os.path.join(args.out, code + '.svg'), 'w', encoding='utf-8') as handle:
            handle.write(svg(code))
    return 0


if __name__ == '__main__':
    sys.exit(main())
