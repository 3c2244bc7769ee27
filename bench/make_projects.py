#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Creates a home of many small projects for timing the page of projects.

    make_projects.py HOME [--projects N]

HOME/code/pNNNN for N projects (default 2,000), each with a package.json,
a source file and a node_modules of 20 small packages; every second one
with a dist, every third a Python project with a .venv, every fifth a Rust
project with a target. Every second project is a git repository (its .git
copied from one made once with git, holding what the project commits), and
every tenth repository holds a file not committed. HOME must not exist or be empty.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

PACKAGE_JSON = '{"name": "bench", "version": "1.0.0"}\n'
GITIGNORE = "node_modules/\ndist/\n.venv/\ntarget/\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


PYPROJECT = "[project]\nname = 'bench'\n"
CARGO_TOML = "[package]\nname = 'bench'\n"


def template_repository(scratch, python, rust):
    """A committed repository holding what such a project commits."""
    repo = os.path.join(scratch, "template-%d%d" % (python, rust))
    write(os.path.join(repo, "package.json"), PACKAGE_JSON)
    write(os.path.join(repo, ".gitignore"), GITIGNORE)
    write(os.path.join(repo, "src", "index.js"), "console.log('hello')\n")
    if python:
        write(os.path.join(repo, "pyproject.toml"), PYPROJECT)
    if rust:
        write(os.path.join(repo, "Cargo.toml"), CARGO_TOML)
    env = dict(os.environ, GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1")
    run = lambda *args: subprocess.run(["git", "-C", repo, *args], check=True, env=env,
                                       stdout=subprocess.DEVNULL)
    run("init", "-q")
    run("add", "-A")
    run("-c", "user.name=bench", "-c", "user.email=bench@example.org", "commit", "-qm", "start")
    return os.path.join(repo, ".git")


def make_project(root, n, git_dirs):
    p = os.path.join(root, "p%04d" % n)
    write(os.path.join(p, "package.json"), PACKAGE_JSON)
    write(os.path.join(p, ".gitignore"), GITIGNORE)
    write(os.path.join(p, "src", "index.js"), "console.log('hello')\n")
    payload = "x" * 2048
    for k in range(20):
        write(os.path.join(p, "node_modules", "pkg%02d" % k, "index.js"), payload)
    write(os.path.join(p, "node_modules", ".package-lock.json"), "{}\n")
    if n % 2 == 0:
        for k in range(5):
            write(os.path.join(p, "dist", "chunk%d.js" % k), payload)
    if n % 3 == 0:
        write(os.path.join(p, "pyproject.toml"), PYPROJECT)
        write(os.path.join(p, ".venv", "pyvenv.cfg"), "home = /usr/bin\n")
        for k in range(10):
            write(os.path.join(p, ".venv", "lib", "site-packages", "mod%d.py" % k), payload)
    if n % 5 == 0:
        write(os.path.join(p, "Cargo.toml"), CARGO_TOML)
        for k in range(8):
            write(os.path.join(p, "target", "debug", "deps", "lib%d.rlib" % k), payload)
    if git_dirs and n % 2 == 0:
        shutil.copytree(git_dirs[(n % 3 == 0, n % 5 == 0)], os.path.join(p, ".git"), symlinks=True)
        if n % 20 == 0:
            write(os.path.join(p, "notes.txt"), "not committed\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("home")
    parser.add_argument("--projects", type=int, default=2000)
    args = parser.parse_args()
    if os.path.exists(args.home) and os.listdir(args.home):
        sys.exit("make_projects.py: %s is not empty" % args.home)
    root = os.path.join(args.home, "code")
    os.makedirs(root, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        git_dirs = {}
        if shutil.which("git"):
            for python in (False, True):
                for rust in (False, True):
                    git_dirs[(python, rust)] = template_repository(scratch, python, rust)
        for n in range(args.projects):
            make_project(root, n, git_dirs)
    print("%d projects in %s" % (args.projects, root))


if __name__ == "__main__":
    main()
