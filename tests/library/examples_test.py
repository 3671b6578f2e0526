"""Builds the C and C++ examples against the installed library (through its
CMake package or through pkg-config) and runs them on every sample: each
prints the file's properties and writes frame 0 as the PPM image zamtool's
frame shows."""
import argparse
import os
import shutil
import subprocess
import sys

import zamtool_reference as reference

WARNINGS = ["-Wall", "-Wextra", "-Werror"]


def build_with_cmake(args, static):
    build = os.path.join(args.work, "build")
    subprocess.run(["cmake", "-S", args.examples, "-B", build, "-G", "Ninja",
                    "-DCMAKE_PREFIX_PATH=" + args.prefix,
                    "-DZAMDECODER_STATIC=" + ("ON" if static else "OFF"),
                    "-DCMAKE_C_FLAGS=" + " ".join(WARNINGS + ["-pedantic"]),
                    "-DCMAKE_CXX_FLAGS=" + " ".join(WARNINGS)],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
    return [os.path.join(build, "zaminfo-c"), os.path.join(build, "zaminfo-cpp")]


def build_with_pkg_config(args):
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(args.prefix, args.libdir, "pkgconfig"))

    def pkg_config(*what):
        return subprocess.run(["pkg-config", *what, "zamdecoder"], check=True, env=env,
                              capture_output=True, text=True).stdout.split()

    if pkg_config("--modversion") != ["1.0.0"]:
        sys.exit("pkg-config finds version %s" % pkg_config("--modversion"))
    flags = pkg_config("--cflags")
    libs = pkg_config("--libs") + ["-Wl,-rpath," + pkg_config("--variable=libdir")[0]]
    programs = []
    for compiler, standard, source in (("cc", "-std=c99", "zaminfo.c"),
                                       ("c++", "-std=c++20", "zaminfo.cpp")):
        program = os.path.join(args.work, os.path.splitext(source)[0] + "-" + compiler)
        subprocess.run([compiler, standard, *WARNINGS, *flags,
                        os.path.join(args.examples, source), "-o", program, *libs], check=True)
        programs.append(program)
    return programs


def check_program(program, work):
    for path in reference.sample_paths():
        properties = reference.info(path)
        ppm = os.path.join(work, os.path.basename(path) + ".ppm")
        run = subprocess.run([program, path, ppm], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("%s %s: exit %d: %s" % (program, path, run.returncode, run.stderr))
        expected = "%dx%d, %d bits per pixel, %d frames" % (
            properties["width"], properties["height"], properties["bitsPerPixel"],
            properties["frameCount"])
        durations = " ".join(str(ms) for ms in reference.durations_ms(path))
        if expected not in run.stdout or ("durations (ms): " + durations) not in run.stdout:
            sys.exit("%s %s printed:\n%s\nexpected %s and durations %s"
                     % (program, path, run.stdout, expected, durations))
        with open(ppm, "rb") as image:
            written = image.read()
        header = b"P6\n%d %d\n255\n" % (properties["width"], properties["height"])
        if written != header + reference.frame0_rgb(path):
            sys.exit("%s %s: frame 0 differs from zamtool's" % (program, path))

    # A file of neither format: the viewer's message, exit 1, nothing written.
    junk = os.path.join(work, "junk.zam")
    with open(junk, "wb") as out:
        out.write(b"not an animation")
    ppm = os.path.join(work, "junk.ppm")
    run = subprocess.run([program, junk, ppm], capture_output=True, text=True)
    if run.returncode != 1 or "ZAM Decoding fail!" not in run.stderr or os.path.exists(ppm):
        sys.exit("%s on junk: exit %d, stderr %r" % (program, run.returncode, run.stderr))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--how", "--prefix", "--libdir", "--examples", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    if args.how == "pkg-config":
        programs = build_with_pkg_config(args)
    else:
        programs = build_with_cmake(args, static=args.how == "cmake-static")
    for program in programs:
        needed = subprocess.run(["objdump", "-p", program], check=True, capture_output=True,
                                text=True).stdout
        if ("libzamdecoder.so.1" in needed) == (args.how == "cmake-static"):
            sys.exit("%s: linked %s the shared library" % (
                program, "to" if args.how == "cmake-static" else "without"))
        check_program(program, args.work)
    print("%s: %d programs checked on %d samples" % (args.how, len(programs),
                                                      len(reference.sample_paths())))


if __name__ == "__main__":
    main()
