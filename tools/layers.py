"""The layers of src, low to high, and the includes that break them: what
tools/check_includes enforces and tools/house_figures counts."""
import pathlib
import re

LAYERS = ["base", "platform", "machine", "settings", "localcmd", "kermit", "terminal", "interp", "app"]
# Layers of one rank stand side by side and may not include each other.
RANK = {"base": 0, "platform": 1, "machine": 2, "settings": 3, "localcmd": 3, "kermit": 3,
        "terminal": 4, "interp": 5, "app": 6}
# Above the platform and below the program: these see the platform's interfaces only.
ABOVE_PLATFORM = {"machine", "settings", "localcmd", "kermit", "terminal", "interp"}
# Device, terminal and operating-system headers kept below the interfaces.
SYSTEM_HEADER = re.compile(r"(termios|curses|ncurses\w*|term|pty|unistd|fcntl|poll|signal|dirent|"
                           r"spawn|pthread|sys/.*|netinet/.*|arpa/.*|netdb)\.h$")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(path):
    """The layer of a path relative to src (or of an include naming one)."""
    if path == "settings/settings.h":
        return "machine"  # the settings record the machine programs the port from
    return pathlib.PurePosixPath(path).parts[0]


def sources(src):
    return sorted(p for p in pathlib.Path(src).rglob("*") if p.suffix in (".h", ".cpp"))


def includes(path):
    """(line number, quote or angle, name) of each include of a file."""
    for n, line in enumerate(path.open(errors="replace"), 1):
        m = INCLUDE.match(line)
        if m:
            yield n, m.group(1), m.group(2)


def faults(src):
    """Each include of src that breaks a rule, as 'file:line: why'."""
    src = pathlib.Path(src)
    out = []
    for p in sources(src):
        rel = p.relative_to(src).as_posix()
        here = layer_of(rel)
        for n, kind, name in includes(p):
            where = f"src/{rel}:{n}"
            if kind == '"' and (name.startswith("../") or name.startswith("./")):
                out.append(f"{where}: a relative include ({name}); name it from its layer's root")
            elif kind == "<" and here in ABOVE_PLATFORM and SYSTEM_HEADER.search(name):
                out.append(f"{where}: <{name}> above the platform; reach it through a platform interface")
            elif kind == '"' and here in ABOVE_PLATFORM and name.startswith(("platform/posix/", "platform/fake/")):
                out.append(f"{where}: {name} is an implementation of the platform, not an interface")
            elif kind == '"' and "/" in name:
                there = layer_of(name)
                if there != here and here in RANK and there in RANK and RANK[there] >= RANK[here]:
                    out.append(f"{where}: {here} includes {name} of {there}, a layer "
                               f"{'beside' if RANK[there] == RANK[here] else 'above'} it")
    return out
