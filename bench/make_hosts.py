#!/usr/bin/env python3
"""Writes the bench inputs: hosts files in the shape of public block lists, CR LF, the same bytes on
every run (a fixed seed per file), and the shared block list converted to CR LF."""
import random
import sys

WORDS = ("ad ads adserver analytics api app banner beacon cdn click clicks collect counter data delivery "
         "metrics media pixel promo stats static sync tag tags track tracker tracking traffic widget "
         "img log logs events edge serve serving rtb bid bidder match cookie insight survey popup").split()
SYLLABLES = ("ka lo mi net ver tra dex zo ba cor lum fin gen hub lab max nova peak quo ria sol tek uni "
             "vox wave yel zen bright cloud direct fast global hyper micro omni prime smart swift").split()
TLDS = ["com"] * 8 + ["net"] * 3 + ["org", "io", "co", "info", "biz", "ru", "de", "co.uk", "com.cn", "jp", "fr"]


def host_name(rng):
    domain = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 4)))
    if rng.random() < 0.3:
        domain += str(rng.randint(1, 99))
    labels = []
    for _ in range(rng.choice((0, 1, 1, 2, 2))):
        label = rng.choice(WORDS)
        if rng.random() < 0.35:
            label += ("-" if rng.random() < 0.5 else "") + str(rng.randint(0, 999))
        labels.append(label)
    return ".".join(labels + [domain, rng.choice(TLDS)])


def generated(lines, seed):
    rng = random.Random(seed)
    header = [
        "# Generated block list for the Quillane bench",
        f"# Entries: {lines - 10}",
        "# Shape: one space between 0.0.0.0 and the host name, as in public block lists",
        "#",
        "127.0.0.1 localhost",
        "::1 localhost",
        "#",
        "# ===============================================================",
        "#",
        "#",
    ]
    body = ["0.0.0.0 " + host_name(rng) for _ in range(lines - len(header))]
    return ("\r\n".join(header + body) + "\r\n").encode("ascii")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "generate":
        _, _, lines, seed, out = sys.argv
        data = generated(int(lines), int(seed))
    elif len(sys.argv) == 4 and sys.argv[1] == "crlf":
        with open(sys.argv[2], "rb") as f:
            raw = f.read()
        # One line more than the list: an editor that shows LF lines as CR LF holds the list as published
        # in as many characters as the converted copy, and a switch between the two could not be seen.
        data = b"# CR LF copy\r\n" + raw.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        out = sys.argv[3]
    else:
        sys.exit("usage: make_hosts.py generate LINES SEED OUT | crlf IN OUT")
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
