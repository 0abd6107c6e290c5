#!/usr/bin/python3
"""Renders the smiley pictures smiley01.png .. smiley87.png from the list smileys.txt.

The pictures come from the Noto Color Emoji font of Debian's package fonts-noto-color-emoji
(bitmaps of 136 x 128 pixels at the font's only size, 109 px). Each glyph is cropped to what it
draws, centred on a transparent square and scaled down to 16 x 16 with a Lanczos filter.
The same package version and Pillow version give byte-identical files; the versions used are
written to VERSIONS.

Needs: python3-pil, fonts-noto-color-emoji (scripts/install-deps installs both).
Usage: assets/smileys/render-smileys.py [output folder]   (default: beside this script)
"""
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont, __version__ as pil_version

FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
FONT_PACKAGE = "fonts-noto-color-emoji"
FONT_SIZE = 109  # the only size the font's colour bitmaps exist at
SIZE = 16


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            number, codes, name = line.split("\t")
            text = "".join(chr(int(c, 16)) for c in codes.split())
            entries.append((int(number), text, name))
    numbers = [n for n, _, _ in entries]
    if numbers != list(range(1, len(entries) + 1)):
        sys.exit("smileys.txt: numbers must run 1, 2, 3, ... without gaps")
    return entries


def render(font, text):
    canvas = Image.new("RGBA", (FONT_SIZE * 2, FONT_SIZE * 2), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((FONT_SIZE // 2, FONT_SIZE // 2), text, font=font,
                                embedded_color=True)
    box = canvas.getchannel("A").getbbox()
    if box is None:  # the font draws nothing for a code point it does not hold
        return None
    glyph = canvas.crop(box)
    side = max(glyph.size)
    square = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    square.paste(glyph, ((side - glyph.width) // 2, (side - glyph.height) // 2))
    # Pillow scales RGBA with premultiplied alpha, so no dark fringe appears at the edges.
    return square.resize((SIZE, SIZE), Image.Resampling.LANCZOS)


def package_version(name):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], check=True,
                              capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else here
    os.makedirs(out, exist_ok=True)
    font = ImageFont.truetype(FONT, FONT_SIZE)
    for number, text, name in read_list(os.path.join(here, "smileys.txt")):
        picture = render(font, text)
        if picture is None:
            sys.exit(f"picture {number} ({name}): the font has no glyph for it")
        picture.save(os.path.join(out, f"smiley{number:02d}.png"), optimize=True)
    with open(os.path.join(out, "VERSIONS"), "w", encoding="utf-8") as f:
        f.write(f"{FONT_PACKAGE} {package_version(FONT_PACKAGE)}\n")
        f.write(f"python3-pil {package_version('python3-pil')} (Pillow {pil_version})\n")


if __name__ == "__main__":
    main()
