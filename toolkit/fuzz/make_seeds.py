#!/usr/bin/env python3
"""Writes the seed documents of fuzz_rtf into seeds/: tables heavy in cells,
documents at and past the reader's bounds, deep nesting, many pictures.
Run it from this folder to remake them: python3 make_seeds.py"""
import base64
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# A 1x1 PNG.
PNG = base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==')


def row(cells, text='ab'):
    return ('\\trowd\\trgaph108' + ''.join('\\clbrdrt\\brdrs\\cellx%d' % (100 * (i + 1)) for i in range(cells))
            + '\\pard\\intbl ' + (text + '\\cell ') * cells + '\\row\n')


SEEDS = {
    'row_of_6000_cells.rtf': '{\\rtf1\\trowd' + '\\cellx100' * 6000 + '\\intbl ' + 'x\\cell ' * 6000 + '\\row}',
    'rows_of_20_cells.rtf': '{\\rtf1\\ansi\\ansicpg1251 ' + row(20, "\\'cf") * 25 + '\\pard end\\par}',
    'wide_row_then_narrow_rows.rtf': '{\\rtf1' + row(63) + '\\trowd\\cellx1\\intbl x\\cell\\row' * 8 + '}',
    'cells_past_the_bound.rtf': '{\\rtf1\\intbl ' + '\\cell\\row' * 20001 + '}',
    'cells_without_rows.rtf': '{\\rtf1\\intbl ' + 'x\\cell ' * 1000 + '}',
    'paragraphs_past_the_bound.rtf': '{\\rtf1 ' + '\\par' * 100001 + '}',
    'line_breaks.rtf': '{\\rtf1 ' + 'a\\line ' * 1000 + '}',
    'nested_groups_and_tables.rtf': '{\\rtf1 a' + '{\\b\\intbl x\\cell' * 1200 + '}' * 1200
                                    + '\\itap2 y\\nestcell\\nestrow{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}b}',
    'pictures.rtf': '{\\rtf1 ' + ('{\\pict\\pngblip\\picwgoal300\\pichgoal300 ' + PNG.hex() + '}') * 300
                    + '{\\pict\\pngblip\\bin%d ' % len(PNG) + PNG.decode('latin-1') + '}}',
    'long_text.rtf': '{\\rtf1\\ansi\\ansicpg1251 ' + ("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 words \\u1055? " * 250 + '\\par\n') * 4
                     + '}',
}

os.makedirs(os.path.join(HERE, 'seeds'), exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(HERE, 'seeds', name), 'wb') as f:
        f.write(text.encode('latin-1'))
