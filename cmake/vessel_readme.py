#!/usr/bin/env python3
"""Writes the Windows archive's short read-me: for each vessel class, what it is and its keys,
taken from the first paragraph and the "Keys" section of its page under docs/vessels/.

Usage: vessel_readme.py DOCS_DIR VERSION OUTPUT
"""
import re
import sys
import textwrap
from pathlib import Path

WIDTH = 78


def plain(text):
    """Markdown emphasis, code marks and links as plain text."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return text.replace("**", "").replace("`", "")


def paragraphs(lines):
    """Paragraphs and list items (a line starting with "- " starts one), each as one line."""
    out, current = [], []
    for line in lines + [""]:
        if (not line.strip() or line.startswith("- ")) and current:
            out.append(" ".join(current))
            current = []
        if line.strip():
            current.append(line.strip())
    return out


def sections(page):
    """The page's title, its lines before the first section, and its sections by title."""
    lines = page.read_text(encoding="utf-8").splitlines()
    if not lines or not lines[0].startswith("# "):
        sys.exit(f"{page}:1: a vessel page starts with '# CLASS: what it is'")
    title, body, named, current = lines[0][2:].strip(), [], {}, None
    for line in lines[1:]:
        if line.startswith("## "):
            current = named.setdefault(line[3:].strip(), [])
        else:
            (body if current is None else current).append(line)
    return title, body, named


def entry(page):
    title, body, named = sections(page)
    text = [title, "-" * len(title)]
    intro = paragraphs(body)
    if intro:
        text += textwrap.wrap(plain(intro[0]), WIDTH)
    keys = named.get("Keys")
    if keys:
        text += ["", "Keys:"]
        for item in paragraphs(keys):
            bullet = item.startswith("- ")
            if not bullet:
                text.append("")
            text += textwrap.wrap(plain(item[2:] if bullet else item), WIDTH,
                                  initial_indent="  - " if bullet else "    ",
                                  subsequent_indent="    ")
    else:
        text += ["", "No keys."]
    return "\n".join(text)


def pages_in_order(docs):
    """The vessel pages in the manual's order (its index), then any it does not list."""
    vessels = docs / "vessels"
    found = sorted(vessels.glob("*/*.md"))
    index = (docs / "README.md").read_text(encoding="utf-8") if (docs / "README.md").exists() else ""
    listed = [docs / link for link in re.findall(r"\((vessels/[^)]+\.md)\)", index)]
    ordered = [p for p in listed if p in found]
    return ordered + [p for p in found if p not in ordered]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    docs, version, output = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    pages = pages_in_order(docs)
    if not pages:
        sys.exit(f"{docs / 'vessels'}: no vessel pages")
    head = [
        f"vesselkit {version}",
        "",
        "Vessel modules for the space-flight simulator Orbiter and a headless host that flies",
        "them. Unpacked, this folder is an installation laid out as the simulator's add-ons:",
        "Modules\\ holds the module DLLs, Config\\Vessels\\ their class files, Meshes\\ and",
        "Scenarios\\ their meshes and scenarios, and vesselhost.exe flies them from here:",
        "",
        "  vesselhost.exe list",
        "  vesselhost.exe demo",
        "  vesselhost.exe run Examples\\HK_Bus.scn --script Examples\\HK_Bus.script",
        "",
        "The manual is in Doc\\ (README.md, then a page per vessel under Doc\\vessels\\);",
        "Doc\\FILES.txt lists every file of the archive.",
        "",
        "The vessels",
        "===========",
    ]
    text = "\n".join(head) + "\n\n" + "\n\n".join(entry(p) for p in pages) + "\n"
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
