#!/usr/bin/env python3
"""Checks the sample AVI files listed in a manifest with one reader:

  checker    tests/tools/avi_check.py with each file's segment limits
  damage     avi_check.py must reject deliberately damaged copies
  mediainfo  stream kinds, FourCC, frame counts and durations, audio format
  gstreamer  avidemux plays every stream to EOS; buffers per stream counted

Usage: avi_samples_test.py MODE MANIFEST
Exits 0 when every file passes, 1 on a failure, 77 when the reader is not
installed (reported as skipped).
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import avi_check  # noqa: E402

SKIPPED = 77


def load(manifest_path):
    with open(manifest_path) as f:
        manifest = json.load(f)
    folder = os.path.dirname(os.path.abspath(manifest_path))
    for entry in manifest["files"]:
        entry["path"] = os.path.join(folder, entry["name"])
    return manifest["files"]


def stream(entry, kind):
    return next((s for s in entry["streams"] if s["kind"] == kind), None)


def run_checker(entries):
    failures = []
    for e in entries:
        problems = avi_check.check_file(e["path"], e["first_limit"], e["avix_limit"])
        failures += [f"{e['name']}: {p}" for p in problems]
        if e["avix_limit"] < avi_check.AVIX_LIMIT:
            segments = count_segments(e["path"])
            if segments < 3:
                failures.append(f"{e['name']}: {segments} segments, expected three or more")
    return failures


def count_segments(path):
    with open(path, "rb") as f:
        checker = avi_check.Checker(f.read())
    checker.check()
    return len(checker.segments)


# Each damage breaks one thing the writer promises; the checker must notice.
def damages(data):
    checker = avi_check.Checker(data)
    checker.check()
    first_riff, movi = checker.segments[0]
    idx1 = first_riff.child("idx1")
    video = checker.streams[0]
    audio = checker.streams[1] if len(checker.streams) > 1 else None
    first_data = min(d["chunk"].position for d in checker.data_chunks.values())
    first_ix = min(checker.ix_chunks)
    odd = next((d["chunk"] for d in checker.data_chunks.values() if d["chunk"].size & 1), None)

    def add32(offset, delta):
        return offset, struct.pack("<I", (struct.unpack_from("<I", data, offset)[0] + delta) & 0xFFFFFFFF)

    yield "idx1 offset moved", [add32(idx1.payload + 8, 2)]
    yield "data chunk id changed", [(first_data + 2, b"x")]
    yield "ix entry size changed", [add32(first_ix + 8 + 24 + 4, 1)]
    yield "ix key flag flipped", [add32(first_ix + 8 + 24 + 4, 0x80000000)]
    yield "avih frame count", [add32(32 + 16, 1)]
    yield "dmlh frame count", [add32(next(c for c in first_riff.child("LIST", "hdrl").children
                                          if c.list_type == "odml").children[0].payload, -1)]
    yield "strh length", [add32(video["strh"].payload + 32, 1)]
    yield "super index offset", [add32(video["indx"].payload + 24, 4)]
    yield "RIFF size", [add32(4, 2)]
    yield "movi size", [add32(movi.position + 4, -4)]
    if audio:
        yield "audio block align", [add32(audio["strf"].payload + 12, 1)]
    if odd:
        yield "pad byte", [(odd.position + 8 + odd.size, b"\x01")]
    yield "truncated", None


def run_damage(entries):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for e in entries:
            with open(e["path"], "rb") as f:
                data = f.read()
            for name, patches in damages(data):
                damaged = bytearray(data[:-100] if patches is None else data)
                for offset, replacement in patches or []:
                    damaged[offset:offset + len(replacement)] = replacement
                path = os.path.join(scratch, "damaged.avi")
                with open(path, "wb") as f:
                    f.write(damaged)
                if not avi_check.check_file(path, e["first_limit"], e["avix_limit"]):
                    failures.append(f"{e['name']}: damage '{name}' went unnoticed")
    return failures


def run_mediainfo(entries):
    if not shutil.which("mediainfo"):
        return None
    failures = []
    for e in entries:
        out = subprocess.run(["mediainfo", "--Output=JSON", e["path"]], capture_output=True, text=True)
        tracks = {t["@type"]: t for t in json.loads(out.stdout)["media"]["track"]}
        v, a = stream(e, "video"), stream(e, "audio")
        expected = {
            ("General", "Format"): "AVI",
            ("General", "VideoCount"): "1",
            ("General", "AudioCount"): "1" if a else None,
            # Only files of several segments are named OpenDML.
            ("General", "Format_Profile"): "OpenDML" if e["avix_limit"] < avi_check.AVIX_LIMIT else None,
            ("Video", "CodecID"): v["fourcc"],
            # Empty chunks count as frames.
            ("Video", "FrameCount"): str(v["chunks"]),
            ("Video", "Duration"): f"{v['chunks'] / e['frame_rate']:.3f}",
            ("Video", "Width"): str(v["width"]),
            ("Video", "Height"): str(v["height"]),
        }
        if a:
            expected.update({
                ("Audio", "Channels"): str(a["channels"]),
                ("Audio", "SamplingRate"): str(a["sample_rate"]),
                ("Audio", "SamplingCount"): str(a["samples"]),
                ("Audio", "BitDepth"): str(a["bits"]),
            })
        if a and "tag" in a:
            # The format tag: integer PCM 1, float 3; mediainfo names both
            # PCM and gives the tag, or the extensible form's sub-format.
            tag = a["tag"]
            expected.update({
                ("Audio", "Format"): "PCM",
                ("Audio", "CodecID"): f"{tag:08X}-0000-0010-8000-00AA00389B71" if a["extensible"] else str(tag),
            })
        for (kind, field), want in expected.items():
            got = tracks.get(kind, {}).get(field)
            if got != want:
                failures.append(f"{e['name']}: mediainfo {kind} {field} is {got}, expected {want}")
    return failures


def gst(args):
    return subprocess.run(["gst-launch-1.0", "-q"] + args, capture_output=True, text=True, timeout=120)


def run_gstreamer(entries):
    if not shutil.which("gst-launch-1.0"):
        return None
    failures = []
    for e in entries:
        location = f"location={e['path']}"
        pads = [("video_0", stream(e, "video"))] + ([("audio_0", stream(e, "audio"))] if stream(e, "audio") else [])
        # Every stream together to EOS, in pull mode (filesrc's default).
        pipeline = ["filesrc", location, "!", "avidemux", "name=d"]
        for pad, _ in pads:
            pipeline += [f"d.{pad}", "!", "queue", "!", "fakesink"]
        out = gst(pipeline)
        if out.returncode != 0:
            failures.append(f"{e['name']}: gst-launch failed ({out.returncode}): {out.stderr.strip()[:300]}")
            continue
        # Buffers per stream: one dump per buffer; an empty chunk gives none.
        for pad, s in pads:
            out = gst(["filesrc", location, "!", "avidemux", "name=d", f"d.{pad}", "!", "fakesink", "dump=true"])
            buffers = sum(1 for line in out.stdout.splitlines() if line.startswith("00000000 "))
            want = s["non_empty_chunks"] if s["kind"] == "video" else s["chunks"]
            if out.returncode != 0 or buffers != want:
                failures.append(f"{e['name']}: avidemux gave {buffers} buffers on {pad}, expected {want}")
    return failures


def main():
    mode, manifest = sys.argv[1], sys.argv[2]
    runners = {"checker": run_checker, "damage": run_damage, "mediainfo": run_mediainfo,
               "gstreamer": run_gstreamer}
    entries = load(manifest)
    failures = runners[mode](entries)
    if failures is None:
        print(f"{mode}: not installed, skipped")
        return SKIPPED
    for f in failures:
        print(f)
    print(f"{mode}: {len(entries)} files, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
