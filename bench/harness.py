"""What bench/run and bench/soak share: building the bench programs, the preloaded camera's
environment, running processes (one or several at once) for their CPU time without the fake
camera's producer thread, and reading capture files back with ffprobe."""
import glob
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("GLIMRA_BUILD", os.path.join(ROOT, "build-bench"))
PROGRAMS = ("capture_bench", "preview_bench", "startup_bench", "floor_capture")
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


class Finished:
    """A process that ended well: its CPU seconds (user and system, all its threads and waited
    children) without the fake camera's producer threads, theirs, the frames those delivered,
    and its stdout."""

    def __init__(self, cpu, camera_cpu, camera_frames, stdout):
        self.cpu, self.camera_cpu, self.stdout = cpu, camera_cpu, stdout
        self.camera_frames = camera_frames

    def camera_per_frame(self):
        return self.camera_cpu / self.camera_frames if self.camera_frames else 0.0


class Running:
    """A process started with its own producer report (GLIMRA_FAKECAM_CPU_REPORT): the fake
    camera runs inside it, and its thread's CPU is the camera's, not the program's. Files in
    `remove` go first: dropping the last run's pages is not the next run's cost."""

    def __init__(self, cmd, env=None, remove=()):
        for path in remove:
            if os.path.exists(path):
                os.remove(path)
        self.cmd = cmd
        fd, self.report = tempfile.mkstemp(prefix="glimra-producer-")
        os.close(fd)
        env = dict(os.environ if env is None else env, GLIMRA_FAKECAM_CPU_REPORT=self.report)
        # Files, not pipes: several processes run at once and none may block on its output.
        self.out = tempfile.TemporaryFile("w+")
        self.err = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen(cmd, stdout=self.out, stderr=self.err, text=True, env=env)

    def wait(self):
        """Its Finished, or None when it failed (with `failure` set)."""
        _, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        camera = frames = 0
        try:
            with open(self.report) as f:
                for line in f:
                    fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
                    camera += int(fields.get("producer_cpu_ns", 0))
                    frames += int(fields.get("frames", 0))
        finally:
            os.remove(self.report)
        self.out.seek(0)
        self.err.seek(0)
        stdout, stderr = self.out.read(), self.err.read()
        self.out.close()
        self.err.close()
        if self.proc.returncode != 0:
            self.failure = "failed: %s\n%s" % (" ".join(self.cmd), stderr[-4000:])
            return None
        camera_cpu = camera / 1e9
        return Finished(usage.ru_utime + usage.ru_stime - camera_cpu, camera_cpu, frames, stdout)


def together(runs):
    """Starts every (cmd, env, remove) of `runs` at once; their Finished, in order. Exits once
    all have ended when any failed."""
    started = [Running(*run) for run in runs]
    finished = [r.wait() for r in started]
    failures = [r.failure for r, done in zip(started, finished) if done is None]
    if failures:
        sys.exit("\n".join(failures))
    return finished


def run(cmd, env=None, remove=()):
    """Runs cmd alone; its Finished."""
    return together([(cmd, env, remove)])[0]


def timed(cmd, env=None, remove=()):
    """Runs cmd alone; returns (its CPU seconds without the camera's producer, its stdout)."""
    done = run(cmd, env, remove)
    return done.cpu, done.stdout


def filesystem_type(path):
    return subprocess.run(["stat", "-f", "-c", "%T", path], stdout=subprocess.PIPE,
                          text=True, check=True).stdout.strip()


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


class VirtualScreen:
    """An Xvfb server of its own for a `with` block; `display` is its DISPLAY."""

    def __init__(self, size="1920x1080x24"):
        self.size = size

    def __enter__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      self.size, "-nolisten", "tcp"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            self.proc.wait()
            sys.exit("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
