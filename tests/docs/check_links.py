#!/usr/bin/env python3
"""Checks that every relative link and every file name in README.md and
docs/ points at something that exists in the source tree.

    check_links.py SOURCE_DIR

- A Markdown link or image, `[text](path)` or `[text](path#anchor)`, that is
  not a web address: the path, taken from the page's own folder, must exist,
  and the anchor must be one of the target page's headings (GitHub's way of
  naming them).
- A code span that names a file of the tree: one that starts with a
  top-level folder of the tree (`src/flag/FlagPoll.cpp`, `scripts/`), taken
  from the top, or a bare file name of a source kind (`Worker.cpp`,
  `tsan-qt.supp`), which must exist somewhere in the tree. A `*` in either
  stands for any characters. Paths of the build folders, installed paths and
  what the build or the tests make are not files of the tree, and are left
  alone.

Every finding is printed as FILE:LINE: what; any finding fails.
"""

import fnmatch
import os
import re
import sys

# Bare file names of these kinds are the tree's own sources.
SOURCE_SUFFIXES = (".cpp", ".h", ".py", ".sh", ".cmake", ".json", ".in", ".md", ".supp", ".xpm",
                   "CMakeLists.txt", "CMakePresets.json")
# Folders that are made by builds and benches, never part of the tree.
MADE_FOLDERS = re.compile(r"^(build[^/]*|bench/out)(/|$)")

LINK = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def slug(heading):
    """The anchor that GitHub gives a heading."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path):
    found, seen, fence = set(), {}, False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.lstrip().startswith("```"):
                fence = not fence
                continue
            m = None if fence else HEADING.match(line)
            if m:
                base = slug(m.group(2))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
    return found


def tree_files(root):
    """Every file and folder of the tree, relative to it, build folders left out."""
    files, folders = set(), set()
    for here, dirs, names in os.walk(root):
        rel = os.path.relpath(here, root)
        rel = "" if rel == "." else rel + "/"
        dirs[:] = [d for d in dirs if d != ".git" and not MADE_FOLDERS.match(rel + d)]
        for d in dirs:
            folders.add(rel + d)
        for n in names:
            files.add(rel + n)
    return files, folders


def pages(root):
    yield os.path.join(root, "README.md")
    for here, _, names in os.walk(os.path.join(root, "docs")):
        for n in sorted(names):
            if n.endswith(".md"):
                yield os.path.join(here, n)


def check(root):
    files, folders = tree_files(root)
    top = {p.split("/", 1)[0] for p in files | folders}
    basenames = {os.path.basename(p) for p in files}
    findings = []

    def exists_in_tree(rel):
        rel = rel.rstrip("/")
        if "*" in rel:
            return any(fnmatch.fnmatchcase(p, rel) for p in files | folders)
        return rel in files or rel in folders

    for page in pages(root):
        page_rel = os.path.relpath(page, root)
        page_dir = os.path.dirname(page)
        fence = False
        with open(page, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            if line.lstrip().startswith("```"):
                fence = not fence
                continue
            if fence:
                continue
            where = f"{page_rel}:{number}"
            for target in LINK.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue  # a web address or mail
                path, _, anchor = target.partition("#")
                full = os.path.normpath(os.path.join(page_dir, path)) if path else page
                if not os.path.exists(full):
                    findings.append(f"{where}: link to {target}: {path} does not exist")
                    continue
                if anchor and full.endswith(".md") and anchor not in anchors_of(full):
                    findings.append(f"{where}: link to {target}: no heading #{anchor} in {path or page_rel}")
            for _, span in CODE_SPAN.findall(LINK.sub("", line)):
                name = span.strip()
                name = name.removeprefix("./")
                if " " in name or name.startswith(("/", "~", "$", "-", ".")):
                    continue
                if "/" in name:
                    if not re.fullmatch(r"[\w.*-]+(/[\w.*-]+)*/?", name) or MADE_FOLDERS.match(name):
                        continue
                    if name.split("/", 1)[0] not in top:
                        continue  # an installed path, or another tree's
                    if not exists_in_tree(name):
                        findings.append(f"{where}: file name `{name}` is not in the tree")
                elif re.fullmatch(r"[\w.*-]+", name) and name.endswith(SOURCE_SUFFIXES):
                    if "*" in name:
                        ok = any(fnmatch.fnmatchcase(b, name) for b in basenames)
                    else:
                        ok = name in basenames
                    if not ok:
                        findings.append(f"{where}: file name `{name}` is not in the tree")
    return findings


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    findings = check(root)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} broken links or file names")
        return 1
    print("every relative link and file name points at something that exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
