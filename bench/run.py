#!/usr/bin/python3
"""Benchmarks tessconv on scan-like TIFF documents, one page class at a time.

Builds tessconv (Release, in build-bench/) and the two helper programs, generates the page classes
when they are missing (bench/make_pages.py), then, for each class, converts its document into one
PDF with

    tessconv -sd <class folder> -dd <out> -bm 1 -df out.pdf -mtif all -ps auto -om 1 -bs 0

and times it against two references measured in the same rounds: copying the input bytes with
cat, and the floor program (libtiff decode + libdeflate level 6 of every page). Each round runs
the three one after the other, so machine noise hits them alike; the figures are medians.
The peer converters tiff2pdf and img2pdf run in the same rounds (the first only: they are slow);
a PDF counts only when poppler renders every page of it cleanly, and tessconv's time and size are
compared with the fastest and the smallest peer whose PDF counts. A chart of it all is drawn.
See bench/README.md for how to read the output.
"""

import argparse
import json
import os
import platform
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILD = os.path.join(REPO, "build-bench")
PYTHON = "/usr/bin/python3"   # the interpreter with numpy, PIL and tifffile

# Targets per class: time ratio to copy, output/input, time ratio to the floor, output/floor,
# output over the one-Group-4-stream-per-page size, and the memory cap for the long document.
TARGETS = {
    "a": dict(x_copy=2.0, out_in=1.02, rss_mb=100),
    "b": dict(x_copy=20.0, out_ref=1.02, rss_mb=100),
    "c": dict(x_floor=1.0, out_floor=1.0, rss_mb=100),   # compressed afresh, like f and g
    "d": dict(x_copy=2.0, out_in=1.02, rss_mb=100),
    "e": dict(x_floor=1.0, out_floor=1.0, rss_mb=100),
    "f": dict(x_floor=1.0, out_floor=1.0),
    "g": dict(x_floor=1.0, out_floor=1.0),
    "h": dict(x_copy=2.0, out_in=1.02, rss_mb=100),
}
RSS_GROWTH = 1.2   # peak RSS of the long document over the short one
PEER_TARGET = 1.0  # tessconv's time and size over the best valid peer's
RENDER_DPI = 10    # enough to tell a drawn page from a blank one, cheap for 200 pages
TIMED_OUT = -1     # Run.code of a peer stopped at its time limit
TIMED_OUT_TEXT = "timed out after %g s"

# The converters tessconv is measured against, run as black boxes on the class's one TIFF file
# (Debian packages libtiff-tools and img2pdf; bench/install-peers.sh installs them).
PEERS = {
    "tiff2pdf": lambda tiff, pdf: ["tiff2pdf", "-z", "-o", pdf, tiff],
    "img2pdf": lambda tiff, pdf: ["img2pdf", tiff, "-o", pdf],
}
PEER_NAMES = {"tiff2pdf": "tiff2pdf -z", "img2pdf": "img2pdf"}
OWN_TOOLS = ("copy", "floor", "tessconv")
COPY_REPEATS = 3   # timed copies per round
LAUNCH = None      # bench/launch.cc, built in main(): runs and measures every timed command


def log(text=""):
    print(text, flush=True)


def fail(text):
    print("bench: " + text, file=sys.stderr, flush=True)
    sys.exit(1)


# ---------------------------------------------------------------------------------------------
# Building

def build_tessconv(jobs):
    log("== building tessconv (Release) in %s" % os.path.relpath(BUILD, REPO))
    configure = ["cmake", "-S", REPO, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DTESSCONV_TESTS=OFF"]
    for cmd in (configure, ["cmake", "--build", BUILD, "--target", "tessconv", "-j", str(jobs)]):
        result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            log(result.stdout[-4000:])
            return None
    return os.path.join(BUILD, "tessconv")


def build_helper(name, libraries=True):
    """Compiles bench/<name>.cc (against libtiff and libdeflate unless `libraries` is false) when
    its binary is missing or older."""
    source = os.path.join(HERE, name + ".cc")
    binary = os.path.join(BUILD, "bench", name)
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return binary
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    libs = []
    if libraries:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libtiff-4", "libdeflate"],
                               capture_output=True, text=True)
        if flags.returncode != 0:
            fail("pkg-config cannot find libtiff-4 and libdeflate; run scripts/install-deps.sh")
        libs = flags.stdout.split()
    cmd = ["c++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion",
           "-Wno-sign-conversion", source, "-o", binary] + libs
    if subprocess.run(cmd).returncode != 0:
        fail("building %s failed" % name)
    return binary


# ---------------------------------------------------------------------------------------------
# Data

def ensure_pages(work, make_tiff, settings, regenerate):
    manifest_path = os.path.join(work, "manifest.json")
    if not regenerate and os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = json.load(f)
        have = manifest.get("settings", {})
        if all(have.get(k) == v for k, v in settings.items() if k != "classes") and \
                set(settings["classes"]) <= set(have.get("classes", "")):
            return manifest
    log("== generating the page classes in %s" % os.path.relpath(work, REPO))
    cmd = [PYTHON, os.path.join(HERE, "make_pages.py"), "--work", work, "--make-tiff", make_tiff,
           "--pages", str(settings["pages"]), "--long-pages", str(settings["long_pages"]),
           "--fax-pages", str(settings["fax_pages"]), "--classes", settings["classes"]]
    if settings["synthetic"]:
        cmd.append("--synthetic")
    if subprocess.run(cmd).returncode != 0:
        fail("generating the pages failed")
    with open(manifest_path) as f:
        return json.load(f)


def ensure_folder(work, make_tiff, letter, files, regenerate):
    """The folder of `files` one-page files of class `letter` (bench/make_pages.py --folder),
    made again when it is missing or older than the class's document."""
    stamp = os.path.join(work, "folders", "%s-%d.json" % (letter, files))
    source = os.path.join(work, "classes", letter, "doc.tif")
    info = None
    if not regenerate and os.path.exists(stamp):
        with open(stamp) as f:
            info = json.load(f)
        if info.get("source_mtime_ns") != os.stat(source).st_mtime_ns or info.get("files") != files:
            info = None
    if info is None:
        log("== generating a folder of %d one-page files of class %s" % (files, letter))
        if subprocess.run([PYTHON, os.path.join(HERE, "make_pages.py"), "--work", work, "--make-tiff", make_tiff,
                           "--folder", letter, "--files", str(files)]).returncode != 0:
            fail("generating the folder of class %s failed" % letter)
        with open(stamp) as f:
            info = json.load(f)
    info["path"] = stamp[:-len(".json")]
    return info


# ---------------------------------------------------------------------------------------------
# Measuring

class Run:
    def __init__(self, seconds, rss_kb, code, message, cpu=None):
        self.seconds, self.rss_kb, self.code, self.message = seconds, rss_kb, code, message
        self.cpu = cpu   # user + system seconds, the children it waited for included


def timed(cmd, stdout_path, log_path, limits=None):
    """Runs one command through the launch helper: wall seconds, CPU seconds and the child's peak
    resident set, all measured by the helper (see bench/launch.cc for why not from here). `limits`
    (seconds, bytes of address space) bounds a peer converter: past the time its process group is
    killed, and an allocation past the address space fails inside it rather than pushing the
    shared machine out of memory."""
    report_path = log_path + ".run"
    seconds_limit, memory_limit = limits or (None, None)

    def cap_memory():
        if memory_limit:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))

    try:
        launcher = subprocess.Popen([LAUNCH, report_path, stdout_path, log_path] + cmd,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True,
                                    preexec_fn=cap_memory if memory_limit else None)
    except OSError as e:
        return Run(0.0, 0, 127, str(e))
    try:
        _, launcher_stderr = launcher.communicate(timeout=seconds_limit)
    except subprocess.TimeoutExpired:
        # The launcher and the program share the new session's process group.
        os.killpg(launcher.pid, signal.SIGKILL)
        launcher.communicate()
        return Run(seconds_limit, 0, TIMED_OUT, TIMED_OUT_TEXT % seconds_limit)
    except BaseException:
        # Interrupted: a program of its own session would outlive the runner.
        os.killpg(launcher.pid, signal.SIGKILL)
        raise
    launcher = subprocess.CompletedProcess(launcher.args, launcher.returncode, None, launcher_stderr)
    if launcher.returncode != 0:
        return Run(0.0, 0, 127, launcher.stderr.decode(errors="replace"))
    with open(report_path) as f:
        seconds, rss_kb, code, user, system = f.read().split()
    seconds, rss_kb, code, cpu = float(seconds), int(rss_kb), int(code), float(user) + float(system)
    # What the program said, for the error report (the copy's stdout is the data itself).
    message = ""
    for path in ([log_path] if stdout_path == log_path or cmd[0] == "cat" else [log_path, stdout_path]):
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 1500))
            message += f.read().decode(errors="replace")
    return Run(seconds, rss_kb, code, message, cpu)


def pdf_page_count(path):
    """Pages of a PDF as qpdf sees them; raises when qpdf cannot read the file."""
    if shutil.which("qpdf") is None:
        return None
    result = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError((result.stderr or result.stdout).strip()[:500])
    return int(result.stdout.split()[0])


def measure_document(name, tools, in_dir, out_dir, rounds, warmup, expected_pages, keep, with_floor=True,
                     peer_rounds=0, peer_limits=None):
    """Runs copy, floor, tessconv and the peer converters in rounds, each round every tool one after
    the other; the peers only in the first `peer_rounds` timed rounds (they are slow) and never in
    the warm-up. Each PDF is render-checked after its first run. Returns per-tool lists of Runs,
    output sizes, problems (a tool that failed: it is not run again) and render verdicts."""
    inputs = sorted(os.path.join(in_dir, f) for f in os.listdir(in_dir))
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    outputs = {
        "copy": os.path.join(out_dir, "copy.bin"),
        "floor": os.path.join(out_dir, "floor.bin"),
        "tessconv": os.path.join(out_dir, "out.pdf"),
    }
    commands = {
        "copy": ["cat"] + inputs,
        "floor": [tools["floor"], outputs["floor"]] + inputs if with_floor else None,
        "tessconv": [tools["tessconv"], "-sd", in_dir, "-dd", out_dir, "-bm", "1", "-df", "out.pdf",
                     "-mtif", "all", "-ps", "auto", "-om", "1", "-bs", "0"] if tools["tessconv"] else None,
    }
    for peer in tools["peers"]:
        outputs[peer] = os.path.join(out_dir, peer + ".pdf")
        # Each peer converts one multi-page TIFF; the class folders hold exactly one.
        commands[peer] = PEERS[peer](inputs[0], outputs[peer]) if len(inputs) == 1 and peer_rounds > 0 else None
    # Reads the input once so that every timed run finds it in the page cache.
    subprocess.run(["cat"] + inputs, stdout=subprocess.DEVNULL, check=True)
    runs = {tool: [] for tool in commands}
    problems = {}
    sizes = {}
    renders = {}     # tool -> list of page renders (None: not checked)
    verdicts = {}    # PDF tool -> None when every page rendered, else why not
    for round_number in range(warmup + rounds):
        for tool, cmd in commands.items():
            if tool in tools["peers"] and not warmup <= round_number < warmup + peer_rounds:
                continue
            # Copying takes milliseconds, so it is timed a few times per round for a steady median.
            for _ in range(COPY_REPEATS if tool == "copy" else 1):
                if cmd is None or tool in problems:
                    break
                first = tool not in sizes
                run = run_once(tool, cmd, outputs[tool], out_dir, expected_pages if first else None,
                               peer_limits if tool in tools["peers"] else None)
                if isinstance(run, str):
                    problems[tool] = run
                    if tool in tools["peers"]:
                        log("   .. %s failed on %s: %s" % (tool, name, run.strip().splitlines()[-1][:200]))
                    else:
                        log("   !! %s failed on %s: %s" % (tool, name, run.replace("\n", "\n      ")))
                    break
                sizes[tool] = os.path.getsize(outputs[tool])
                if first and tool not in ("copy", "floor"):
                    verdicts[tool], renders[tool] = render_check(outputs[tool], expected_pages,
                                                                 os.path.join(out_dir, "render"))
                    if verdicts[tool]:
                        log("   %s %s output on %s is not valid: %s"
                            % ("!!" if tool == "tessconv" else "..", tool, name, verdicts[tool]))
                if not keep:
                    os.remove(outputs[tool])   # long documents make outputs of several GB
                if round_number >= warmup:
                    runs[tool].append(run)
    differences = {peer: render_difference(renders.get(peer), renders.get("tessconv")) for peer in tools["peers"]}
    return runs, sizes, problems, verdicts, differences


def render_check(pdf, expected_pages, render_dir):
    """Renders every page of a PDF with poppler at a low resolution. The PDF is valid when
    pdftoppm succeeds without a word on stderr, renders the expected number of pages and no page
    is blank (every pixel the same value: an image its reader could not decode draws nothing).
    Returns (None or why not, the pages' gray pixels)."""
    if shutil.which("pdftoppm") is None:
        return "pdftoppm (poppler-utils) is not installed, so the pages cannot be checked", None
    shutil.rmtree(render_dir, ignore_errors=True)
    os.makedirs(render_dir)
    result = subprocess.run(["pdftoppm", "-r", str(RENDER_DPI), "-gray", pdf, os.path.join(render_dir, "p")],
                            stdin=subprocess.DEVNULL, capture_output=True)
    pages = [read_pgm(os.path.join(render_dir, f)) for f in sorted(os.listdir(render_dir))]
    shutil.rmtree(render_dir, ignore_errors=True)
    said = result.stderr.decode(errors="replace").strip()
    if result.returncode != 0 or said:
        lines = said.splitlines()
        summary = "; ".join(dict.fromkeys(lines))[:300] if lines else "(nothing on stderr)"
        return ("pdftoppm exit status %d, %d lines on stderr: %s" % (result.returncode, len(lines), summary),
                pages)
    if expected_pages is not None and len(pages) != expected_pages:
        return "pdftoppm rendered %d pages, expected %d" % (len(pages), expected_pages), pages
    blank = [i + 1 for i, (_, _, pixels) in enumerate(pages) if pixels.count(pixels[:1]) == len(pixels)]
    if blank:
        return ("%d of %d pages render blank (first: page %d)" % (len(blank), len(pages), blank[0]), pages)
    return None, pages


def read_pgm(path):
    """(width, height, pixels) of a binary 8-bit PGM as pdftoppm writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height]


def render_difference(pages, reference):
    """Largest over the pages of the mean absolute difference between two renders of the same
    pages, in gray levels; None when either is missing or they do not match in shape."""
    if not pages or not reference or len(pages) != len(reference):
        return None
    worst = 0.0
    for (w, h, p), (rw, rh, r) in zip(pages, reference):
        if (w, h) != (rw, rh):
            return None
        worst = max(worst, sum(abs(x - y) for x, y in zip(p, r)) / max(1, len(p)))
    return worst


def run_once(tool, cmd, output, out_dir, expected_pages, limits=None):
    """One timed run; returns the Run, or a text saying what went wrong. The page count of a PDF
    is checked when expected_pages is given."""
    if os.path.exists(output):
        os.remove(output)
    stdout_path = output if tool == "copy" else os.path.join(out_dir, tool + ".stdout")
    run = timed(cmd, stdout_path, os.path.join(out_dir, tool + ".stderr"), limits)
    if run.code == TIMED_OUT:
        return run.message
    if run.code != 0:
        return "exit status %d\n%s" % (run.code, run.message.strip())
    if not os.path.exists(output) or os.path.getsize(output) == 0:
        return "exit status 0 but no output file %s\nconsole output:\n%s" % (output, run.message.strip() or "(none)")
    if tool not in ("copy", "floor"):
        with open(output, "rb") as f:
            if f.read(5) != b"%PDF-":
                return "the output does not start with %PDF-"
        # A peer's PDF is judged by how poppler renders it (render_check), not by qpdf's reading.
        if expected_pages is not None and tool == "tessconv":
            try:
                pages = pdf_page_count(output)
            except Exception as e:  # any parser failure is a damaged file
                return "the output does not parse as a PDF: %s" % e
            if pages is not None and pages != expected_pages:
                return "the PDF has %d pages, expected %d" % (pages, expected_pages)
    return run


def start_up_ms(tessconv, out_dir):
    """Median wall time of starting a program that does nothing: tessconv printing its usage text,
    and cat of an empty file. Small classes' ratios are mostly made of this."""
    os.makedirs(out_dir, exist_ok=True)
    sink = os.path.join(out_dir, "start-up.out")
    result = {}
    for tool, cmd in (("tessconv", [tessconv] if tessconv else None), ("copy", ["cat", "/dev/null"])):
        if cmd is None:
            continue
        result[tool] = 1000 * statistics.median(timed(cmd, sink, sink).seconds for _ in range(15))
    for path in (sink, sink + ".run"):
        os.remove(path)
    return result


def median_seconds(runs):
    return statistics.median(r.seconds for r in runs) if runs else None


def peak_mb(runs):
    return max(r.rss_kb for r in runs) / 1024 if runs else None


# ---------------------------------------------------------------------------------------------
# Folders of one-page files

FOLDER_LETTERS = "ad"   # classes whose pages make a folder of one-page files by default
DEFAULT_TMPFS_DIR = "/dev/shm/tessconv-bench"
FOLDER_SAMPLE = 20      # outputs of a folder run render-checked: one of each page of the class
FOLDER_TARGETS = {
    # All cores over one worker, and tessconv with all cores over tiff2pdf -z under xargs -P<cores>.
    "a": dict(speed_up=1.7, x_tiff2pdf=0.2),
}


def file_system(path):
    """The type of the file system holding `path` (the longest mount point above it)."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    with open("/proc/mounts") as f:
        for line in f:
            fields = line.split()
            mount = fields[1].replace("\\040", " ")
            if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) >= len(best):
                best, kind = mount, fields[2]
    return kind


def folder_ways(tessconv, peers, cores):
    """How each program converts a folder of one-page files, as users run it: tessconv once over
    the folder (with one worker and with one a core), the peers once per file, as many at a time
    as there are cores (xargs -P), and cp -r of the folder as the reference. Each way is
    (key, label, is_peer, command(in_dir, out_dir, names_file)); names_file holds the folder's
    file names, each ended by a NUL byte."""
    ways = [("copy", "cp -r of the folder", False, lambda i, o, n: ["cp", "-r", i, o])]
    if tessconv:
        ways += [("tessconv-1", "tessconv -workers 1", False,
                  lambda i, o, n: [tessconv, "-sd", i, "-dd", o, "-bs", "0", "-workers", "1"]),
                 ("tessconv-auto", "tessconv -workers auto (%d)" % cores, False,
                  lambda i, o, n: [tessconv, "-sd", i, "-dd", o, "-bs", "0", "-workers", "auto"])]
    for peer in peers:
        # Each file {} of the folder converted into {}.pdf, as tessconv names its PDFs.
        ways.append((peer, "%s, xargs -P%d" % (PEER_NAMES[peer], cores), True,
                     lambda i, o, n, peer=peer: ["xargs", "-0", "-a", n, "-P", str(cores), "-I{}"]
                     + PEERS[peer](i + "/{}", o + "/{}.pdf")))
    return ways


def scaling_ways(tessconv, cpus):
    """tessconv over the folder with 1, 2, 4, ... of the CPUs this runner may use (and all of
    them), pinned to them with taskset, with as many workers as CPUs."""
    counts = sorted({k for k in (2 ** e for e in range(len(cpus).bit_length())) if k <= len(cpus)} | {len(cpus)})
    ways = []
    for k in counts:
        cpu_list = ",".join(str(c) for c in cpus[:k])
        ways.append(("cores-%d" % k, "taskset -c %s, -workers %d" % (cpu_list, k), False,
                     lambda i, o, n, k=k, cpu_list=cpu_list: ["taskset", "-c", cpu_list, tessconv, "-sd", i,
                                                             "-dd", o, "-bs", "0", "-workers", str(k)]))
    return ways


def folder_problem(key, run, names, out_dir, stderr_path):
    """What is wrong with a folder run: its exit, a missing, empty or stray output, an output that
    is not a PDF, or (tessconv) a word on standard error. None when nothing is."""
    expected = {name if key == "copy" else name + ".pdf" for name in names}
    present = set(os.listdir(out_dir)) if os.path.isdir(out_dir) else set()
    done = sum(1 for name in expected & present if os.path.getsize(os.path.join(out_dir, name)) > 0)
    if run.code == TIMED_OUT:
        return "%s (%d of %d files done)" % (run.message, done, len(names))
    if run.code != 0:
        return "exit status %d\n%s" % (run.code, run.message.strip())
    if done != len(expected):
        missing = sorted(name for name in expected
                         if name not in present or os.path.getsize(os.path.join(out_dir, name)) == 0)
        return "%d of %d outputs missing or empty (first: %s)" % (len(missing), len(expected), missing[0])
    stray = sorted(present - expected)
    if stray:
        return "%d files besides the outputs left in the folder (first: %s)" % (len(stray), stray[0])
    if key != "copy":
        for name in sorted(expected):
            with open(os.path.join(out_dir, name), "rb") as f:
                if f.read(5) != b"%PDF-":
                    return "%s does not start with %%PDF-" % name
    if key.startswith(("tessconv", "cores")):
        with open(stderr_path, "rb") as f:
            said = f.read().decode(errors="replace").strip()
        if said:
            return "standard error: " + said[:500]
    return None


def check_folder_sample(key, names, out_dir, render_dir):
    """Renders the first outputs (one of each page of the class) as render_check does, and
    (tessconv) reads their page count with qpdf. Returns (None or why not, the renders)."""
    renders = []
    for name in names[:FOLDER_SAMPLE]:
        pdf = os.path.join(out_dir, name + ".pdf")
        verdict, pages = render_check(pdf, 1, render_dir)
        if verdict:
            return "%s: %s" % (name + ".pdf", verdict), None
        renders += pages
        if key.startswith("tessconv"):
            try:
                count = pdf_page_count(pdf)
            except Exception as e:  # any parser failure is a damaged file
                return "%s does not parse as a PDF: %s" % (name + ".pdf", e), None
            if count is not None and count != 1:
                return "%s has %d pages, expected 1" % (name + ".pdf", count), None
    return None, renders


def measure_folder(name, ways, in_dir, out_root, rounds, warmup, peer_rounds, peer_limits, keep):
    """Runs each way over the folder in rounds, one after the other, the peers only in the first
    `peer_rounds` timed rounds. Before every run the previous outputs are removed and everything
    is flushed to the disk (sync), so that no run pays for another's writes. Each way's outputs
    are checked after every run and render-checked after its first. Returns per-way lists of Runs,
    total output sizes, problems, render verdicts and renders."""
    names = sorted(f for f in os.listdir(in_dir) if f.endswith(".tif"))
    shutil.rmtree(out_root, ignore_errors=True)
    os.makedirs(out_root)
    names_file = os.path.join(out_root, "names")
    with open(names_file, "wb") as f:
        f.write(b"".join(n.encode() + b"\0" for n in names))
    # Reads the inputs once so that every timed run finds them in the page cache.
    subprocess.run(["xargs", "-0", "-a", names_file, "cat"], cwd=in_dir, stdout=subprocess.DEVNULL, check=True)
    runs = {key: [] for key, _, _, _ in ways}
    problems, sizes, verdicts, renders = {}, {}, {}, {}
    for round_number in range(warmup + rounds):
        for key, label, is_peer, command in ways:
            if key in problems or (is_peer and not warmup <= round_number < warmup + peer_rounds):
                continue
            out_dir = os.path.join(out_root, key)
            shutil.rmtree(out_dir, ignore_errors=True)
            if key != "copy":
                os.makedirs(out_dir)   # cp -r makes its own
            os.sync()
            stderr_path = os.path.join(out_root, key + ".stderr")
            run = timed(command(in_dir, out_dir, names_file), os.path.join(out_root, key + ".stdout"), stderr_path,
                        peer_limits if is_peer else None)
            problem = folder_problem(key, run, names, out_dir, stderr_path)
            if problem is None and key not in sizes:
                sizes[key] = sum(os.path.getsize(os.path.join(out_dir, f)) for f in os.listdir(out_dir))
                if key != "copy":
                    verdicts[key], renders[key] = check_folder_sample(key, names, out_dir,
                                                                      os.path.join(out_root, "render"))
                    if verdicts[key] and is_peer:
                        log("   .. %s output on %s is not valid: %s" % (label, name, verdicts[key]))
                    elif verdicts[key]:
                        problem = "not valid: " + verdicts[key]
            if problem is not None:
                problems[key] = problem
                log("   %s %s failed on %s: %s" % (".." if is_peer else "!!", label, name,
                                                   problem.replace("\n", "\n      ")))
            elif round_number >= warmup:
                runs[key].append(run)
            if not keep:
                shutil.rmtree(out_dir, ignore_errors=True)
    return dict(runs=runs, sizes=sizes, problems=problems, verdicts=verdicts, renders=renders,
                peer_timeout=peer_limits[0] if peer_limits else None)


def median_cpu(runs):
    return statistics.median(r.cpu for r in runs) if runs else None


def folder_rows(letter, info, location, ways, measured):
    """One row per way: its medians, peak, size and standing."""
    rows = []
    copy = median_seconds(measured["runs"].get("copy", []))
    for key, label, is_peer, _ in ways:
        runs = measured["runs"][key]
        problem = measured["problems"].get(key)
        verdict = measured["verdicts"].get(key)
        limit = None
        if problem is not None and problem.startswith(TIMED_OUT_TEXT.split("%")[0]):
            status = "TIMED OUT: " + problem
            limit = measured["peer_timeout"]
        elif problem is not None:
            status = "FAILED: " + problem.strip().splitlines()[0][:160]
        elif verdict:
            status = "INVALID: " + verdict
        elif not runs:
            status = "not run"
        else:
            status = "ok"
        seconds = median_seconds(runs)
        size = measured["sizes"].get(key)
        difference = None
        if is_peer and "tessconv-1" in measured["renders"]:
            difference = render_difference(measured["renders"].get(key), measured["renders"]["tessconv-1"])
        rows.append(dict(letter=letter, location=location, key=key, label=label, seconds=seconds, limit=limit,
                         cpu=median_cpu(runs), rss=peak_mb(runs), x_copy=ratio(seconds, copy),
                         out_in=ratio(size, info["bytes"]) if key != "copy" else None, status=status,
                         difference=difference, runs=len(runs)))
    return rows


def wall_time(row, pattern):
    """A row's median wall time, or the limit a peer was stopped at as a lower bound."""
    return ">" + pattern % row["limit"] if row["limit"] else fmt(row["seconds"], pattern)


def report_folders(rows, files, cores):
    log()
    log("== folders of %d one-page files: median wall and CPU (user + sys) seconds, peak RSS of a process" % files)
    log("%-6s %-8s %-32s %9s %9s %8s %8s %7s %5s  %s" % ("folder", "outputs", "run", "wall s", "CPU s", "RSS MB",
                                                      "x copy", "out/in", "runs", "status"))
    for r in rows:
        log("%-6s %-8s %-32s %9s %9s %8s %8s %7s %5d  %s" % (
            r["letter"], r["location"], r["label"], wall_time(r, "%.3f"), fmt(r["cpu"], "%.3f"),
            fmt(r["rss"], "%.1f"), fmt(r["x_copy"], "%.1fx"), fmt(r["out_in"], "%.3f"), r["runs"], r["status"]))
    differences = [r for r in rows if r["difference"] is not None]
    if differences:
        log()
        log("== largest mean gray difference of a sampled page from tessconv's render (%d dpi, levels of 255)"
            % RENDER_DPI)
        for r in differences:
            log("  %s %-32s %.2f" % (r["letter"], r["label"], r["difference"]))
    log()
    log("== folder targets")
    by = {(r["letter"], r["location"], r["key"]): r for r in rows}
    for letter in sorted({r["letter"] for r in rows}):
        for location in dict.fromkeys(r["location"] for r in rows if r["letter"] == letter):
            one, auto = by.get((letter, location, "tessconv-1")), by.get((letter, location, "tessconv-auto"))
            if not one or not auto:
                continue
            log("folder %s, outputs on %s" % (letter, location))
            goals = FOLDER_TARGETS.get(letter, {})
            if "speed_up" in goals and cores >= 2:
                log(check("1 worker / %d workers, time" % cores, ratio(one["seconds"], auto["seconds"]),
                          goals["speed_up"], at_least=True))
            peer = by.get((letter, location, "tiff2pdf"))
            if "x_tiff2pdf" in goals and peer and peer["status"] == "ok":
                log(check("%d workers / tiff2pdf xargs, time" % cores, ratio(auto["seconds"], peer["seconds"]),
                          goals["x_tiff2pdf"]))
            log(check("%d workers / 1 worker, peak RSS" % cores, ratio(auto["rss"], one["rss"]), cores))
    log()
    log("== the same as a Markdown table (README's \"Folders of one-page files\")")
    locations = list(dict.fromkeys(r["location"] for r in rows))
    log("| folder | run | " + " | ".join("wall, %s | CPU, %s" % (l, l) for l in locations) + " | peak memory |")
    log("|---|---|" + "---|---|" * len(locations) + "---|")
    by_way = {}
    for r in rows:
        by_way.setdefault((r["letter"], r["key"]), {})[r["location"]] = r
    for (letter, key), at in by_way.items():
        label = next(iter(at.values()))["label"]
        label = {"copy": "`cp -r` of the folder", "tessconv-1": "tessconv `-workers 1`"}.get(
            key, label.replace("-workers auto", "`-workers auto`").replace("xargs -P", "`xargs -P") + (
                "`" if "xargs" in label else ""))
        cells = []
        for location in locations:
            r = at.get(location)
            if r is None:
                cells += ["", ""]
                continue
            wall = wall_time(r, "%.2f s")
            if r["limit"]:
                wall = "> %s (%s)" % (wall[1:], r["status"].rsplit("(", 1)[-1].rstrip(")").replace(" of %d" % files, ""))
            elif r["status"].startswith("INVALID"):
                wall += ", blank pages" if "blank" in r["status"] else ", not valid"
            elif r["status"] != "ok":
                wall = r["status"].split(":")[0].lower()
            cells += [wall, fmt(r["cpu"], "%.2f s") if r["cpu"] is not None else ""]
        peaks = [r["rss"] for r in at.values() if r["rss"] is not None]
        log("| %s | %s | %s | %s |" % (letter, label, " | ".join(cells), "%.1f MB" % max(peaks) if peaks else ""))


def report_scaling(rows, files):
    log()
    log("== scaling: tessconv over a folder of %d one-page files pinned to 1, 2, 4, ... CPUs (taskset), "
        "as many workers" % files)
    log("   speed-up = wall time on 1 CPU over wall time on k; per CPU = speed-up / k; RSS x = peak over 1 CPU's")
    log("%-6s %-8s %5s %9s %9s %9s %8s %8s %7s  %s" % ("folder", "outputs", "CPUs", "wall s", "CPU s", "speed-up",
                                                    "per CPU", "RSS MB", "RSS x", "status"))
    table = []
    for r in rows:
        first = next(x for x in rows if x["letter"] == r["letter"] and x["location"] == r["location"])
        k = int(r["key"].split("-")[1])
        speed_up = ratio(first["seconds"], r["seconds"])
        table.append((r, k, speed_up, ratio(speed_up, k), ratio(r["rss"], first["rss"])))
        log("%-6s %-8s %5d %9s %9s %9s %8s %8s %7s  %s" % (
            r["letter"], r["location"], k, fmt(r["seconds"], "%.3f"), fmt(r["cpu"], "%.3f"),
            fmt(speed_up, "%.2fx"), fmt(ratio(speed_up, k), "%.2f"), fmt(r["rss"], "%.1f"),
            fmt(ratio(r["rss"], first["rss"]), "%.2f"), r["status"]))
    log()
    log("== the same as a Markdown table")
    locations = list(dict.fromkeys(r["location"] for r in rows))
    log("| folder | CPUs, workers | " + " | ".join("wall, %s | speed-up" % l for l in locations) + " |")
    log("|---|---|" + "---|---|" * len(locations))
    by_count = {}
    for r, k, speed_up, _, _ in table:
        by_count.setdefault((r["letter"], k), {})[r["location"]] = (r, speed_up)
    for (letter, k), at in by_count.items():
        cells = []
        for location in locations:
            r, speed_up = at.get(location, (None, None))
            cells += [fmt(r["seconds"], "%.2f s") if r else "", fmt(speed_up, "%.2fx") if k > 1 else ""]
        log("| %s | %d | %s |" % (letter, k, " | ".join(cells)))


# ---------------------------------------------------------------------------------------------
# Reporting

def fmt(value, pattern):
    return "-" if value is None else pattern % value


def ratio(a, b):
    return a / b if a is not None and b else None


def check(label, value, limit, strict_below=False, at_least=False):
    if value is None:
        return "  %-34s %10s   n/a" % (label, "-")
    ok = value >= limit if at_least else value < limit if strict_below else value <= limit
    sign = ">=" if at_least else "<" if strict_below else "<="
    return "  %-34s %10.4f   %s %-8g %s" % (label, value, sign, limit, "ok" if ok else "MISSED")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true",
                        help="smoke test: 3-page documents (6 long), one run, own work folder")
    parser.add_argument("--runs", type=int, help="timed runs per short document (default 5)")
    parser.add_argument("--long-runs", type=int, default=1, help="timed runs per long document (default 1)")
    parser.add_argument("--classes", default="abcdefgh", help="class letters to run (default abcdefgh)")
    parser.add_argument("--no-long", action="store_true", help="skip the long documents")
    parser.add_argument("--long-floor", action="store_true",
                        help="run the floor on the long documents too (slow; off by default)")
    parser.add_argument("--tessconv", help="use this binary instead of building build-bench/tessconv")
    parser.add_argument("--regenerate", action="store_true", help="make the pages again")
    parser.add_argument("--synthetic", action="store_true", help="synthetic pages, no PDF rendering")
    parser.add_argument("--keep", action="store_true", help="keep the last outputs in the work folder's runs/")
    parser.add_argument("--jobs", type=int, default=2, help="build jobs (default 2)")
    parser.add_argument("--peers", default=",".join(PEERS),
                        help="peer converters to measure against, comma-separated (default %(default)s; "
                             "'' for none)")
    parser.add_argument("--peer-runs", type=int,
                        help="timed rounds per short document that include the peers (default 1)")
    parser.add_argument("--long-peer-runs", type=int, default=1,
                        help="timed rounds per long document that include the peers (default 1; 0: none)")
    parser.add_argument("--peer-timeout", type=float, default=120,
                        help="seconds after which a peer's run on a short document is stopped (default 120); "
                             "it then counts as slower than that, its output as missing")
    parser.add_argument("--long-peer-timeout", type=float, default=20,
                        help="the same for a long document (default 20)")
    parser.add_argument("--peer-memory", type=float, default=8,
                        help="GB of address space a peer may take before its allocations fail (default 8)")
    parser.add_argument("--folders", default=FOLDER_LETTERS,
                        help="classes whose pages also make a folder of one-page files to convert, as users "
                             "convert a folder (default %(default)s; '' for none)")
    parser.add_argument("--folder-files", type=int,
                        help="files in each folder (default 1000; 10 with --quick)")
    parser.add_argument("--folder-runs", type=int, default=3,
                        help="timed rounds over each folder (default 3; the peers run in the first only)")
    parser.add_argument("--folder-peer-timeout", type=float, default=300,
                        help="seconds after which a peer's run over a folder is stopped (default 300)")
    parser.add_argument("--out-dir",
                        help="where the folder runs write their outputs (default bench/work/runs, on the disk)")
    parser.add_argument("--tmpfs-dir", default=DEFAULT_TMPFS_DIR,
                        help="where tessconv's folder runs are repeated, on a tmpfs (default %(default)s when "
                             "/dev/shm is one; '' for none)")
    parser.add_argument("--scaling", action="store_true",
                        help="also run tessconv over each folder pinned to 1, 2, 4, ... of the CPUs (taskset), "
                             "with as many workers")
    parser.add_argument("--chart", default=os.path.join(HERE, "peers.png"),
                        help="where to draw the chart of tessconv against the peers (default bench/peers.png; "
                             "'' for none)")
    args = parser.parse_args()

    classes = "".join(c for c in args.classes if c in TARGETS)
    folders = "".join(c for c in args.folders if c in TARGETS)
    if not classes and not folders:
        fail("no known class in --classes %r or --folders %r" % (args.classes, args.folders))
    made = "".join(sorted(set(classes + folders)))   # a folder is made of its class's pages
    if args.quick:
        work = os.path.join(HERE, "work", "quick")
        settings = dict(pages=3, long_pages=6, fax_pages=3, synthetic=args.synthetic, classes=made)
        rounds, warmup = args.runs or 1, 0
        folder_files, folder_rounds, folder_warmup = args.folder_files or 10, 1, 0
    else:
        work = os.path.join(HERE, "work")
        settings = dict(pages=20, long_pages=200, fax_pages=50, synthetic=args.synthetic, classes=made)
        rounds, warmup = args.runs or 5, 1
        folder_files, folder_rounds, folder_warmup = args.folder_files or 1000, args.folder_runs, 1
    if folder_files < 1 or folder_rounds < 1:
        fail("--folder-files and --folder-runs must be at least 1")
    out_base = os.path.abspath(args.out_dir) if args.out_dir else os.path.join(work, "runs")
    tmpfs_base = args.tmpfs_dir
    if tmpfs_base == DEFAULT_TMPFS_DIR and file_system("/dev/shm") != "tmpfs":
        tmpfs_base = ""
    if tmpfs_base and file_system(os.path.dirname(os.path.abspath(tmpfs_base))) != "tmpfs":
        fail("--tmpfs-dir %s is not on a tmpfs" % tmpfs_base)
    peer_rounds = min(rounds, 1 if args.peer_runs is None else args.peer_runs)
    peer_limits = (args.peer_timeout, int(args.peer_memory * 2**30))
    long_peer_limits = (args.long_peer_timeout, int(args.peer_memory * 2**30))
    peers = []
    for peer in (p.strip() for p in args.peers.split(",") if p.strip()):
        if peer not in PEERS:
            fail("unknown peer %r in --peers (known: %s)" % (peer, ", ".join(PEERS)))
        if shutil.which(PEERS[peer]("in.tif", "out.pdf")[0]) is None:
            log("!! %s is not installed (bench/install-peers.sh installs it); it is left out" % peer)
        else:
            peers.append(peer)
    if peers and shutil.which("pdftoppm") is None:
        log("!! pdftoppm is not installed: no output can be render-checked, so every peer counts as invalid")

    tessconv = os.path.abspath(args.tessconv) if args.tessconv else build_tessconv(args.jobs)
    if tessconv is None or not os.access(tessconv, os.X_OK):
        log("!! tessconv could not be built or run; only copy and floor are measured")
        tessconv = None
    global LAUNCH
    LAUNCH = build_helper("launch", libraries=False)
    tools = {"tessconv": tessconv, "floor": build_helper("floor"), "peers": peers}
    manifest = ensure_pages(work, build_helper("make_tiff"), settings, args.regenerate)

    commit = subprocess.run(["git", "-C", REPO, "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip()
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
               platform.processor())
    synthetic = sum(1 for c in manifest["content"] if c.startswith("synthetic"))
    log("== tessconv %s on %s (%d cores), load average %.2f %.2f %.2f"
        % ((commit or "?", cpu, os.cpu_count()) + os.getloadavg()))
    if classes:
        log("   documents %s: %d timed runs (+%d warm-up) per short document, %d per long"
            % (", ".join(classes), rounds, warmup, args.long_runs))
    if peers and classes:
        log("   peers: %s, in the first %d timed rounds of a short document and %d of a long one"
            % (", ".join(peers), peer_rounds, min(args.long_runs, args.long_peer_runs)))
    log("   content: %d rendered PDF pages, %d synthetic pages" % (len(manifest["content"]) - synthetic, synthetic))
    cpus = sorted(os.sched_getaffinity(0))
    if folders:
        log("   folders %s of %d one-page files: %d timed runs (+%d warm-up), the peers in the first; outputs in "
            "%s (%s)%s; %d CPUs to run on"
            % (", ".join(folders), folder_files, folder_rounds, folder_warmup, out_base,
               file_system(out_base if os.path.exists(out_base) else os.path.dirname(out_base)),
               ", tessconv's again in %s (tmpfs)" % tmpfs_base if tmpfs_base else "", len(cpus)))

    start_up = start_up_ms(tessconv, os.path.join(work, "runs"))
    log("   process start-up (median of 15): tessconv %s ms, cat %s ms"
        % (fmt(start_up.get("tessconv"), "%.1f"), fmt(start_up.get("copy"), "%.1f")))

    results = {}
    failed = False
    for letter in classes:
        info = manifest["classes"][letter]
        log("-- class %s: %s" % (letter, info["title"]))
        result = {"info": info}
        for suffix, pages, count, warm, peer_count in (
                ("", info["pages"], rounds, warmup, peer_rounds),
                ("-long", info["long_pages"], args.long_runs, 0, min(args.long_runs, args.long_peer_runs))):
            if suffix and (args.no_long or count < 1):
                continue
            in_dir = os.path.join(work, "classes", letter + suffix)
            out_dir = os.path.join(work, "runs", letter + suffix)
            runs, sizes, problems, verdicts, differences = measure_document(
                letter + suffix, tools, in_dir, out_dir, count, warm, pages, args.keep,
                with_floor=not suffix or args.long_floor, peer_rounds=peer_count,
                peer_limits=long_peer_limits if suffix else peer_limits)
            own_problems = {k: v for k, v in problems.items() if k not in peers}
            failed = failed or bool(own_problems) or bool(verdicts.get("tessconv")) or tessconv is None
            result[suffix or "short"] = dict(runs=runs, sizes=sizes, problems=problems, pages=pages,
                                             verdicts=verdicts, differences=differences,
                                             peer_timeout=peer_limits[0] if not suffix else long_peer_limits[0],
                                             bytes=info["long_bytes" if suffix else "bytes"])
            t = {tool: median_seconds(r) for tool, r in runs.items()}
            log("   %4d pages: tessconv %s s, copy %s s, floor %s s, tessconv peak RSS %s MB%s"
                % (pages, fmt(t["tessconv"], "%.3f"), fmt(t["copy"], "%.3f"), fmt(t["floor"], "%.3f"),
                   fmt(peak_mb(runs["tessconv"]), "%.1f"),
                   "".join(", %s %s s" % (peer, fmt(t[peer], "%.3f")) for peer in peers)))
            if not args.keep:
                shutil.rmtree(out_dir, ignore_errors=True)
        results[letter] = result

    if classes:
        report(results, classes)
        if peers:
            report_peers(results, classes, peers)
            if args.chart:
                draw_chart(results, classes, peers, args.chart, commit)

    # Folders of one-page files: the peers once per file under xargs, tessconv once a folder.
    rows, scaling = [], []
    disk_type = file_system(out_base if os.path.exists(out_base) else os.path.dirname(out_base))
    locations = [(disk_type, out_base)] + ([("tmpfs", os.path.abspath(tmpfs_base))] if tmpfs_base else [])
    make_tiff = build_helper("make_tiff") if folders else None
    for letter in folders:
        info = ensure_folder(work, make_tiff, letter, folder_files, args.regenerate)
        in_dir = info["path"]
        log("-- folder %s: %d one-page files of class %s (%s), %.1f MB"
            % (letter, folder_files, letter, info["title"], info["bytes"] / 1e6))
        for index, (location, base) in enumerate(locations):
            # The peers and the copy on the first (the disk) only: they do not force their files
            # to the disk, so a tmpfs changes little for them.
            ways = folder_ways(tessconv, peers if index == 0 else [], len(cpus))
            out_root = os.path.join(base, "folders", letter)
            measured = measure_folder("folder " + letter, ways, in_dir, out_root, folder_rounds, folder_warmup,
                                      1, (args.folder_peer_timeout, int(args.peer_memory * 2**30)), args.keep)
            new_rows = folder_rows(letter, info, location, ways, measured)
            rows += new_rows
            failed = failed or tessconv is None or any(
                key in measured["problems"] for key, _, is_peer, _ in ways if not is_peer)
            log("   outputs on %s: %s; load average now %.2f" % (location, ", ".join(
                "%s %s s" % (r["label"], fmt(r["seconds"], "%.3f")) for r in new_rows), os.getloadavg()[0]))
            if args.scaling and tessconv:
                ways = scaling_ways(tessconv, cpus)
                measured = measure_folder("folder " + letter, ways, in_dir, out_root + "-scaling", folder_rounds,
                                          folder_warmup, 0, None, args.keep)
                scaling += folder_rows(letter, info, location, ways, measured)
                failed = failed or bool(measured["problems"])
            if not args.keep:
                shutil.rmtree(out_root, ignore_errors=True)
                shutil.rmtree(out_root + "-scaling", ignore_errors=True)
    if tmpfs_base and not args.keep:
        shutil.rmtree(tmpfs_base, ignore_errors=True)
    if rows:
        report_folders(rows, folder_files, len(cpus))
    if scaling:
        report_scaling(scaling, folder_files)
    return 1 if failed else 0


def report(results, classes):
    rows = []
    for letter in classes:
        r = results[letter]
        info, short, long_ = r["info"], r["short"], r.get("-long")
        t = {tool: median_seconds(runs) for tool, runs in short["runs"].items()}
        size = short["sizes"]
        rss_short = peak_mb(short["runs"]["tessconv"])
        rss_long = peak_mb(long_["runs"]["tessconv"]) if long_ else None
        reference = info.get("one_stream_bytes")
        rows.append(dict(
            letter=letter, title=info["title"], pages=short["pages"], seconds=t["tessconv"],
            x_copy=ratio(t["tessconv"], t["copy"]), x_floor=ratio(t["tessconv"], t["floor"]),
            floor_x_copy=ratio(t["floor"], t["copy"]),
            out_in=ratio(size.get("tessconv"), info["bytes"]),
            out_floor=ratio(size.get("tessconv"), size.get("floor")),
            out_ref=ratio(size.get("tessconv"), reference),
            rss_short=rss_short, rss_long=rss_long, rss_growth=ratio(rss_long, rss_short),
            long_pages=long_["pages"] if long_ else None,
            long_x_copy=ratio(median_seconds(long_["runs"]["tessconv"]), median_seconds(long_["runs"]["copy"]))
            if long_ else None,
            long_x_floor=ratio(median_seconds(long_["runs"]["tessconv"]), median_seconds(long_["runs"]["floor"]))
            if long_ else None,
            input_mb=info["bytes"] / 1e6,
            problems={**{k: v for k, v in short["problems"].items() if k in OWN_TOOLS},
                      **({("long " + k): v for k, v in long_["problems"].items() if k in OWN_TOOLS}
                         if long_ else {})},
        ))

    log()
    log("== time: tessconv over copying the input (x copy) and over the libtiff + libdeflate-6 floor (x floor)")
    log("%-5s %-42s %5s %9s %9s %9s %10s %10s" % ("class", "", "pages", "input MB", "x copy", "x floor",
                                               "floor/copy", "tessconv s"))
    for w in rows:
        log("%-5s %-42s %5d %9.1f %9s %9s %10s %10s" % (
            w["letter"], w["title"], w["pages"], w["input_mb"], fmt(w["x_copy"], "%.2fx"),
            fmt(w["x_floor"], "%.3fx"), fmt(w["floor_x_copy"], "%.1fx"), fmt(w["seconds"], "%.3f")))
    log()
    log("== size and memory")
    log("%-5s %9s %10s %14s %9s %10s %8s %12s %12s" % ("class", "out/in", "out/floor", "out/1-G4-strm",
                                                      "RSS MB", "RSS long", "long/sht", "long x copy",
                                                      "long x floor"))
    for w in rows:
        log("%-5s %9s %10s %14s %9s %10s %8s %12s %12s" % (
            w["letter"], fmt(w["out_in"], "%.4f"), fmt(w["out_floor"], "%.4f"), fmt(w["out_ref"], "%.4f"),
            fmt(w["rss_short"], "%.1f"), fmt(w["rss_long"], "%.1f"), fmt(w["rss_growth"], "%.2f"),
            fmt(w["long_x_copy"], "%.2fx"), fmt(w["long_x_floor"], "%.3fx")))
    log()
    log("== targets")
    for w in rows:
        goals = TARGETS[w["letter"]]
        log("class %s (%s)" % (w["letter"], w["title"]))
        if "x_copy" in goals:
            log(check("time x copy", w["x_copy"], goals["x_copy"]))
        if "x_floor" in goals:
            log(check("time x floor", w["x_floor"], goals["x_floor"]))
        if "out_in" in goals:
            log(check("output / input", w["out_in"], goals["out_in"]))
        if "out_floor" in goals:
            log(check("output / floor output", w["out_floor"], goals["out_floor"]))
        if "out_ref" in goals:
            log(check("output / one G4 stream per page", w["out_ref"], goals["out_ref"]))
        log(check("peak RSS long / short", w["rss_growth"], RSS_GROWTH))
        if "rss_mb" in goals:
            log(check("peak RSS long, MB", w["rss_long"], goals["rss_mb"], strict_below=True))
        for tool, problem in w["problems"].items():
            log("  FAILED: %s: %s" % (tool, problem.splitlines()[0] if problem else ""))


def peer_rows(results, classes, peers):
    """One row per document measured: every PDF tool's time, size and standing, and tessconv's
    ratios to the fastest and to the smallest valid peer."""
    rows = []
    for letter in classes:
        for key, label in (("short", "%d p." % results[letter]["short"]["pages"]), ("-long", None)):
            doc = results[letter].get(key)
            if doc is None:
                continue
            label = label or "%d p." % doc["pages"]
            copy = median_seconds(doc["runs"]["copy"])
            tools = {}
            for tool in ["tessconv"] + peers:
                seconds = median_seconds(doc["runs"].get(tool, []))
                problem = doc["problems"].get(tool)
                verdict = doc["verdicts"].get(tool)
                if tool not in doc["runs"] or (seconds is None and problem is None):
                    status = "not run"
                elif problem is not None and problem.startswith(TIMED_OUT_TEXT.split("%")[0]):
                    status = "timed out: " + problem
                elif problem is not None:
                    status = "failed: " + (problem.strip().splitlines() or ["?"])[-1 if tool in peers else 0][:160]
                elif verdict:
                    status = "invalid: " + verdict
                else:
                    status = "ok"
                size = doc["sizes"].get(tool) if problem is None else None
                limit = doc["peer_timeout"] if status.startswith("timed out") else None
                tools[tool] = dict(seconds=seconds, x_copy=ratio(seconds, copy), size=size,
                                   out_in=ratio(size, doc["bytes"]), status=status, limit=limit,
                                   limit_x_copy=ratio(limit, copy), difference=doc["differences"].get(tool))
            valid = [tools[p] for p in peers if tools[p]["status"] == "ok"]
            fastest = min((v["seconds"] for v in valid), default=None)
            smallest = min((v["size"] for v in valid), default=None)
            # A peer stopped at its time limit would have taken longer than the limit: when no valid
            # peer was faster, tessconv's time over the fastest peer's is below its time over the limit.
            bound = min((tools[p]["limit"] for p in peers if tools[p]["limit"]), default=None)
            below = bound is not None and (fastest is None or bound < fastest)
            rows.append(dict(letter=letter, doc=label, tools=tools, copy=copy,
                             time_ratio=ratio(tools["tessconv"]["seconds"], bound if below else fastest),
                             time_below=below, size_ratio=ratio(tools["tessconv"]["size"], smallest)))
    return rows


def mark(value, below=False):
    """A ratio to the best peer with its verdict; `below` when it is only known to be under the value."""
    if value is None:
        return "-"
    digits = "%.4f" if abs(value - PEER_TARGET) < 0.0005 else "%.3f"   # 1.0003 must not read as 1.000
    if value <= PEER_TARGET:
        verdict = ""
    else:
        # Only a bound past the target: every peer was stopped sooner than tessconv finished.
        verdict = " UNKNOWN" if below else " MISSED"
    return "%s%s%s" % ("<" if below else "", digits % value, verdict)


def report_peers(results, classes, peers):
    rows = peer_rows(results, classes, peers)
    log()
    log("== against the peers: median seconds (x copy) and output/input; t/peer and s/peer are tessconv's")
    log("   time over the fastest valid peer's and size over the smallest valid peer's (target <= %.2f)"
        % PEER_TARGET)
    header = "%-5s %-7s" % ("class", "doc")
    for tool in ["tessconv"] + peers:
        header += " %27s" % tool
    log(header + " %13s %13s" % ("t/peer", "s/peer"))
    for r in rows:
        line = "%-5s %-7s" % (r["letter"], r["doc"])
        for tool in ["tessconv"] + peers:
            t = r["tools"][tool]
            seconds, x_copy = (t["seconds"], t["x_copy"]) if t["limit"] is None else (t["limit"], t["limit_x_copy"])
            cell = "%s%s (%s) %s" % (">" if t["limit"] else "", fmt(seconds, "%.3fs"),
                                     fmt(x_copy, "%.0fx" if (x_copy or 0) >= 10 else "%.1fx"), fmt(t["out_in"], "%.3f"))
            if t["status"] != "ok":
                cell += " " + t["status"].split(":")[0].upper()
            line += " %27s" % cell
        log(line + " %13s %13s" % (mark(r["time_ratio"], r["time_below"]), mark(r["size_ratio"])))
    log()
    log("== peer outputs that do not count (INVALID: poppler did not render every page cleanly; FAILED: no PDF)")
    quiet = True
    for r in rows:
        for tool in ["tessconv"] + peers:
            t = r["tools"][tool]
            if t["status"] not in ("ok", "not run"):
                log("  %s %-7s %-9s %s" % (r["letter"], r["doc"], tool, t["status"]))
                quiet = False
    if quiet:
        log("  none")
    log()
    log("== largest mean gray difference of a page from tessconv's render (%d dpi, levels of 255)" % RENDER_DPI)
    for r in rows:
        log("  %s %-7s %s" % (r["letter"], r["doc"], ", ".join(
            "%s %s" % (p, fmt(r["tools"][p]["difference"], "%.2f")) for p in peers)))
    log()
    log("== the same as a Markdown table")
    log("| class | doc | " + " | ".join("%s s (x copy)" % t for t in ["tessconv"] + peers) + " | "
        + " | ".join("%s out/in" % t for t in ["tessconv"] + peers) + " | time / best peer | size / best peer |")
    log("|---|---|" + "---|" * (2 * (1 + len(peers)) + 2))
    for r in rows:
        cells = []
        for tool in ["tessconv"] + peers:
            t = r["tools"][tool]
            note = "" if t["status"] == "ok" else " " + t["status"].split(":")[0]
            seconds, x_copy = (t["seconds"], t["x_copy"]) if t["limit"] is None else (t["limit"], t["limit_x_copy"])
            cells.append("%s%s (%s)%s" % (">" if t["limit"] else "", fmt(seconds, "%.3f"), fmt(x_copy, "%.1fx"), note))
        for tool in ["tessconv"] + peers:
            t = r["tools"][tool]
            cells.append(fmt(t["out_in"], "%.3f") + ("" if t["status"] == "ok" else " " + t["status"].split(":")[0]))
        log("| %s | %s | %s | %s | %s |" % (r["letter"], r["doc"], " | ".join(cells),
                                           mark(r["time_ratio"], r["time_below"]).replace(" MISSED", " **missed**")
                                           .replace(" UNKNOWN", " unknown"),
                                           mark(r["size_ratio"]).replace(" MISSED", " **missed**")))


def draw_chart(results, classes, peers, path, commit):
    """Two panels, one group of bars per class (the short documents): time as a multiple of the
    copy's on a log scale, and output size over input size. A peer whose PDF does not count is
    drawn hatched and labelled."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        import matplotlib.ticker
    except ImportError:
        log("!! matplotlib is missing (bench/install-peers.sh installs it); no chart drawn")
        return
    rows = [r for r in peer_rows(results, classes, peers) if r["doc"].startswith("%d " % results[r["letter"]]["short"]["pages"])]
    tools = ["tessconv"] + peers
    colours = {"tessconv": "#1f77b4", "tiff2pdf": "#ff7f0e", "img2pdf": "#2ca02c"}
    figure, axes = plt.subplots(2, 1, figsize=(10, 6.4), sharex=True)
    width = 0.8 / len(tools)
    for panel, (key, title, log_scale) in zip(axes, (
            ("x_copy", "time, multiple of cat copying the input (log)", True),
            ("out_in", "size, output bytes / input bytes (log)", True))):
        for index, tool in enumerate(tools):
            for position, r in enumerate(rows):
                t = r["tools"][tool]
                x = position + (index - (len(tools) - 1) / 2) * width
                value = t[key]
                if value is None and key == "x_copy" and t["limit"]:
                    value = t["limit_x_copy"]   # stopped there: it would have taken longer
                bad = t["status"] != "ok"
                if value is None:
                    panel.text(x, 0.02, t["status"].split(":")[0], rotation=90, ha="center", va="bottom",
                               fontsize=7, transform=panel.get_xaxis_transform())
                    continue
                panel.bar(x, value, width, color=colours.get(tool, "grey"), alpha=0.35 if bad else 1.0,
                          hatch="///" if bad else None, edgecolor="black" if bad else None, linewidth=0.3,
                          label=tool if tool not in panel.get_legend_handles_labels()[1] else None)
                if bad:
                    panel.text(x, value, t["status"].split(":")[0], rotation=90, ha="center", va="bottom", fontsize=7)
        if log_scale:
            panel.set_yscale("log")
            plain = matplotlib.ticker.FuncFormatter(lambda value, _: "%g" % value)
            panel.yaxis.set_major_locator(matplotlib.ticker.LogLocator(subs=(1.0, 2.0, 5.0)))
            panel.yaxis.set_major_formatter(plain)
            panel.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
        panel.set_title(title, fontsize=10)
        panel.grid(axis="y", which="major", linewidth=0.4, alpha=0.5)
        panel.axhline(1.0, color="black", linewidth=0.6)
    axes[0].legend(fontsize=8, loc="upper left", ncol=len(tools))
    axes[1].set_xticks(range(len(rows)))
    axes[1].set_xticklabels(["%s\n%s\n%s" % (r["letter"], results[r["letter"]]["info"]["title"].split(",")[0], r["doc"])
                             for r in rows], fontsize=8)
    figure.suptitle("tessconv %s against %s, the short documents\nhatched: output not valid, or run stopped"
                    % (commit or "?", " and ".join(peers)), fontsize=9)
    figure.tight_layout()
    figure.savefig(path, dpi=80)
    plt.close(figure)
    log("   chart: %s" % os.path.relpath(path, REPO))


if __name__ == "__main__":
    sys.exit(main())
