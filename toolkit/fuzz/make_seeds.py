#!/usr/bin/env python3
"""Writes the seed documents of fuzz_rtf into seeds/: tables heavy in cells,
documents at and past the reader's bounds, the costliest shapes within them,
deep nesting, many pictures.
Run it from this folder to remake them: python3 make_seeds.py"""
import base64
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# A 1x1 PNG.
PNG = base64.b64decode('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==')


def png(width, height):
    """A PNG of one colour, made here: its rows compress to almost nothing."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    rows = (b'\x00' + b'\x80\x40\x20' * width) * height
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def format_changes(pairs):
    """Runs of bold "x" and plain "y ", two changes of format a pair."""
    return ''.join('{\\b x}y ' + ('\\par\n' if i % 1000 == 999 else '') for i in range(pairs))


def fonts(faces):
    table = ''.join('{\\f%d\\fswiss Face %d;}' % (f, f) for f in range(faces))
    return '{\\rtf1{\\fonttbl' + table + '}' + ''.join('\\f%d face%d ' % (f, f) for f in range(faces)) + '}'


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
    # The bounds on the text as the document holds it, at and just past them.
    'paragraph_at_the_bound.rtf': '{\\rtf1 ' + 'word ' * 2000 + '\\par}',
    'paragraph_past_the_bound.rtf': '{\\rtf1 ' + 'word ' * 2000 + 'x\\par}',
    'cells_run_into_a_long_last_cell.rtf': '{\\rtf1\\trowd' + '\\cellx100' * 63 + '\\intbl ' + 'xx\\cell ' * 5100 + '\\row}',
    'format_changes_at_the_bound.rtf': '{\\rtf1 ' + format_changes(20000) + '}',
    'format_changes_past_the_bound.rtf': '{\\rtf1 ' + format_changes(20000) + '{\\b x}}',
    'fonts_at_the_bound.rtf': fonts(500),
    'fonts_past_the_bound.rtf': fonts(501),
    'letter_of_32_parts.rtf': '{\\rtf1 a' + '\\u769?' * 31 + '}',
    'letter_of_33_parts.rtf': '{\\rtf1 a' + '\\u769?' * 32 + '}',
    'letter_of_10000_parts.rtf': '{\\rtf1 a' + '\\u769?' * 9999 + '}',
    # The costliest shapes within the bounds.
    'words_filling_paragraphs.rtf': '{\\rtf1 ' + 'x' * 10000 + '\\par\\fs288 ' + 'x' * 10000 + '\\par\\fs3276 '
                                    + 'y' * 10000 + '\\par}',
    'lone_surrogates.rtf': '{\\rtf1 ' + '\\u-10179?' * 10000 + '\\par' + '\\u-8704?\\u-10179?' * 2000 + '}',
    'tabs.rtf': '{\\rtf1 ' + '\\tab' * 10000 + '}',
    'tiny_groups.rtf': '{\\rtf1 ' + '{\\b x}' * 10000 + '\\par' + '{{{\\i}}}' * 20000 + 'z}',
    'taller_than_unpaged_layout.rtf': '{\\rtf1 Tall\\par ' + '\\sb31680 W\\par ' * 4200 + '}',
    'spaces.rtf': '{\\rtf1 a' + ' ' * 100000 + 'b}',
    'picture_at_the_pixel_budget.rtf': '{\\rtf1 a{\\pict\\pngblip ' + png(8192, 4096).hex() + '}b}',
    'long_text.rtf': '{\\rtf1\\ansi\\ansicpg1251 ' + ("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 words \\u1055? " * 250 + '\\par\n') * 4
                     + '}',
}

os.makedirs(os.path.join(HERE, 'seeds'), exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(HERE, 'seeds', name), 'wb') as f:
        f.write(text.encode('latin-1'))
