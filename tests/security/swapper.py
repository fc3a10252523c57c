"""The other user's side of tests/security/swapped: until STOPFILE appears, swaps files and
folders of its own in under the names that the translator uses in a temp folder both may write.

    swapper.py TEMPFOLDER NAME STOPFILE FOLDERS

Each round renames a fresh file of its own onto TEMPFOLDER/NAME (the work file's name) and
into every folder in TEMPFOLDER that it may write; with FOLDERS=1 it also renames every folder
of someone else's whose name starts with NAME out of the way and puts a folder of its own,
holding the same file, under that name. The file is a result page whose translation is the
planted text, so an engine that reads it answers with that text. On its way out it prints how
many renames took.
"""
import os
import stat
import sys

temp, name, stopfile, folders = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
PAGE = b'<textarea name="translatedText">[PLANTED-BY-ANOTHER-USER]</textarea>\0'
me = os.getuid()
serial = files = taken = 0


def fresh():
    """A new file of the planted page under a name of this user's own in the temp folder."""
    global serial
    serial += 1
    path = os.path.join(temp, ".planted-%d" % serial)
    with open(path, "wb") as f:
        f.write(PAGE)
    os.chmod(path, 0o644)
    return path


def plantinto(target):
    global files
    spare = fresh()
    try:
        os.rename(spare, target)
        files += 1
    except OSError:
        os.unlink(spare)


while not os.path.exists(stopfile):
    plantinto(os.path.join(temp, name))
    try:
        entries = os.listdir(temp)
    except OSError:
        entries = []
    for entry in entries:
        path = os.path.join(temp, entry)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if not stat.S_ISDIR(st.st_mode):
            continue
        plantinto(os.path.join(path, name))
        if folders and st.st_uid != me and entry.startswith(name):
            try:
                os.rename(path, os.path.join(temp, "moved-%d" % serial))
                os.mkdir(path, 0o777)
                os.chmod(path, 0o777)
                taken += 1
            except OSError:
                continue
            plantinto(os.path.join(path, name))
print("%d files and %d folders swapped in" % (files, taken))
