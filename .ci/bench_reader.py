# Reads a bench's figures as a testing framework does: from the last line up, the first number
# beside the word "nodes" and the first beside "nps", in any case and with any punctuation between.
import re

NODES = re.compile(r"\b(\d+) NODES\b|\bNODES +(\d+)\b")
NPS = re.compile(r"\b(\d+) NPS\b|\bNPS +(\d+)\b")


def last_number_beside(lines, pattern):
    for line in reversed(lines):
        match = pattern.search(re.sub(r"[^A-Za-z0-9 ]+", " ", line).upper())
        if match:
            return int(match.group(1) or match.group(2))
    return None


def bench_figures(text):
    """(nodes, nps) of a bench's output, each None when no line gives it."""
    lines = text.splitlines()
    return last_number_beside(lines, NODES), last_number_beside(lines, NPS)
