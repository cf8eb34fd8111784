"""What bench/run and bench/soak share: building the bench programs, the preloaded camera's
environment, running a process for its CPU time, and reading capture files back with ffprobe."""
import glob
import os
import resource
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("GLIMRA_BUILD", os.path.join(ROOT, "build-bench"))
PROGRAMS = ("capture_bench", "preview_bench", "startup_bench")
# Our processes: offscreen windows.
BASE_ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")
for _name in list(BASE_ENV):
    if _name.startswith("GLIMRA_FAKECAM_CAMERA"):
        del BASE_ENV[_name]


def build():
    # A tree of its own is made a release build; a given one keeps its build type.
    fresh = not os.path.exists(os.path.join(BUILD, "CMakeCache.txt"))
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD,
                    *(["-DCMAKE_BUILD_TYPE=Release"] if fresh else [])],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    targets = list(PROGRAMS)
    if os.path.isdir(os.path.join(ROOT, "tests", "fakecam")):
        targets.append("glimra_fakecam")
    if os.path.isdir(os.path.join(ROOT, "tests", "audio")):
        targets += ["with-pulse", "av-offset"]
    jobs = str(min(6, os.cpu_count() or 4))
    proc = subprocess.run(["cmake", "--build", BUILD, "-j", jobs, "--target", *targets],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode != 0:
        sys.exit("the bench does not build:\n" + proc.stdout[-4000:])


def program(name):
    return os.path.join(BUILD, "bench", name)


def audio_tool(name):
    """with-pulse or av-offset, built with the bench programs."""
    return os.path.join(BUILD, "tests", "audio", name)


def fake_camera_library():
    found = glob.glob(os.path.join(BUILD, "tests", "fakecam", "libglimra_fakecam*.so"))
    if not found:
        sys.exit("no fake camera library under %s/tests/fakecam" % BUILD)
    return found[0]


def camera_env(cameras, env=None, extra=""):
    """`env` (default: ours) with the fake camera preloaded; `cameras` lists one
    (format, size, fps) per camera, camera k at /dev/videok; `extra` is added to each camera's
    settings (",flash=2000")."""
    env = dict(BASE_ENV if env is None else env)
    env["LD_PRELOAD"] = fake_camera_library()
    for k, (fmt, size, fps) in enumerate(cameras):
        env["GLIMRA_FAKECAM_CAMERA%d" % k] = "node=/dev/video%d,format=%s,size=%s,fps=%d%s" % (
            k, fmt, size, fps, extra)
    return env


def timed(cmd, env=None, remove=()):
    """Runs cmd; returns (user+sys CPU seconds of the child and its threads, its stdout).
    Files in `remove` go first: dropping the last run's pages is not the next run's cost."""
    for path in remove:
        if os.path.exists(path):
            os.remove(path)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=env)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), proc.stderr[-4000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, proc.stdout


def parse_capture(text):
    """capture_bench's output: a list of per-window dicts and the process's dict."""
    windows, process = [], {}
    for line in text.splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        if "window" in fields:
            windows.append({k: int(v) for k, v in fields.items()})
        elif "ran" in fields:
            process = fields
    return windows, process


def _probe(args, path):
    proc = subprocess.run(["ffprobe", "-v", "error", *args, path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    return proc.stdout


def stream_format(path):
    """(codec name, pixel format) of the file's video stream."""
    out = _probe(["-select_streams", "v:0", "-show_entries", "stream=codec_name,pix_fmt",
                  "-of", "default=nw=1"], path)
    fields = dict(l.split("=", 1) for l in out.splitlines() if "=" in l)
    return fields.get("codec_name", "unknown"), fields.get("pix_fmt", "unknown")


def packet_sizes(path):
    """Sizes of the video stream's packets in file order (an empty chunk is a dropped slot)."""
    out = _probe(["-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0"],
                 path)
    return [int(l) for l in out.split() if l.strip().isdigit()]


def duration(path):
    out = _probe(["-show_entries", "format=duration", "-of", "csv=p=0"], path).strip()
    try:
        return float(out)
    except ValueError:
        return 0.0


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
