#!/usr/bin/env python3
"""What a screen reader meets in the real window, read over AT-SPI.

Starts the program under its own Xvfb, on a private session bus with the
accessibility bus, with two folders of two matching files each, presses
"Start Finding" through AT-SPI, then checks that every control has a name of
its own (the unit boxes above all: Qt names a pick-only combo box by its shown
item, so five of them once all sounded "Bytes"), that each unit box gives its
shown item as its text, that Tab and Shift+Tab take the focus out of both
lists, and that the result rows are checkable (wherever this Qt's bridge sends
that state at all), checked when ticked, and tell each tick once.

usage: screen_reader_tree.py PROGRAM
Exits 77 (skipped) with the reason printed when the buses or the display
cannot start here.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
INNER = '--on-private-bus'


def skip(reason):
    print('SKIP: ' + reason)
    sys.exit(SKIP)


def wait_for(what, probe, seconds=60.0, state=None):
    """Polls probe until it gives something; the bound is only for a program
    that never gets there, so it is far above what a loaded machine takes.
    state, if given, tells what was there instead."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception as error:
            # The tree changed under the walk (a closing message's buttons are
            # gone between listing them and asking their role): asked again.
            if type(error).__name__ != 'GError':
                raise
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise SystemExit('FAIL: timed out waiting for ' + what + (': ' + state() if state else ''))


def start_display():
    """An Xvfb on a free display number; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24',
                             '-nolisten', 'tcp'], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b''
    with os.fdopen(read_end, 'rb') as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        skip('Xvfb did not start')
    return xvfb, ':' + number.decode()


def walk(node, depth=0):
    yield node
    if depth > 30:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def accessibility_bus_address():
    """The accessibility bus's address once the launcher has taken its name on
    the session bus, else None. Asking before that would start a second
    launcher, and pyatspi, which asks as it is loaded, ends the process when
    the answer does not come."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    owned = session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                              'NameHasOwner', GLib.Variant('(s)', ('org.a11y.Bus',)), GLib.VariantType('(b)'),
                              Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    if not owned:
        return None
    return session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                             GLib.VariantType('(s)'), Gio.DBusCallFlags.NO_AUTO_START, 120000,
                             None).unpack()[0] or None


def inner(program):
    # A group of its own, so that the accessibility bus it starts ends with it.
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for('the accessibility bus', accessibility_bus_address)
        import pyatspi  # only on the private bus: it finds the accessibility bus when loaded
        xvfb, display = start_display()
        os.environ['DISPLAY'] = display  # for xdotool too
        try:
            run_program(pyatspi, program, display)
        finally:
            xvfb.kill()
    finally:
        os.killpg(launcher.pid, signal.SIGKILL)
        launcher.wait()


def run_program(pyatspi, program, display):
    home = tempfile.mkdtemp(prefix='dunmarrow-a11y.')
    folders = []
    for name in ('one', 'two'):
        folder = os.path.join(home, name)
        os.makedirs(folder)
        for file_name in ('a.bin', 'b.bin'):
            with open(os.path.join(folder, file_name), 'wb') as out:
                out.truncate(150)  # between the default bounds, 100 and 200 bytes
        folders.append(folder)
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, 'config'),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1', LC_ALL='C.UTF-8')
    env.pop('QT_QPA_PLATFORM', None)
    app = subprocess.Popen([program, '-platform', 'xcb'] + folders, env=env)
    try:
        check(pyatspi, app)
    finally:
        app.kill()
        app.wait()
        shutil.rmtree(home, ignore_errors=True)


def pump_events():
    """Lets pyatspi take in what the buses said meanwhile (applications that
    came, focus changes)."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def desktop_state(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(i)
        try:
            found.append('%s (process %d, %d children)' % (candidate.name, candidate.get_process_id(),
                                                           candidate.childCount))
        except Exception as error:
            found.append(repr(error))
    return 'the desktop lists ' + (', '.join(found) or 'nothing')


def find_application(pyatspi, app):
    pump_events()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        candidate = desktop.getChildAtIndex(i)
        try:
            if candidate is not None and candidate.get_process_id() == app.pid and candidate.childCount:
                return candidate
        except Exception:
            pass
    if app.poll() is not None:
        raise SystemExit('FAIL: the program ended with status %d' % app.returncode)
    return None


def controls_of(pyatspi, application):
    wanted = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
              pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_PANEL}
    found = []
    for node in walk(application):
        role = node.getRole()
        if role not in wanted:
            continue
        if role == pyatspi.ROLE_PANEL and not node.name:
            continue  # the plain containers Qt puts between the window and the controls
        if node.parent is not None and node.parent.getRole() == pyatspi.ROLE_COMBO_BOX:
            continue  # a unit box's drop-down list
        found.append(node)
    return found


class FocusWatcher:
    """Follows the focus as a reader does, by the focus events (a list's current
    cell keeps its focused state after the list has lost the focus)."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.focused = None
        pyatspi.Registry.registerEventListener(self.on_event, 'object:state-changed:focused')

    def on_event(self, event):
        if not event.detail1:
            return
        node = event.source
        if node.getRole() in (self.pyatspi.ROLE_TABLE_CELL, self.pyatspi.ROLE_COLUMN_HEADER):
            node = node.parent  # in a list, the list has the focus
        self.focused = node.name

    def now(self):
        pump_events()
        return self.focused


def sole_window(app):
    """The program's one window on the display, or None while there are more
    (a message box has the main window's title) or none."""
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(app.pid), '--name', '^Dunmarrow$'],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return found[0] if len(found) == 1 else None


def focus_window(app):
    """There is no window manager to hand the main window the keyboard; the
    message box just closed may still be on the display."""
    window = wait_for('the message box to leave the display', lambda: sole_window(app))
    subprocess.run(['xdotool', 'windowfocus', '--sync', window], timeout=60, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def click_first_row(pyatspi, table):
    """The list's own interface cannot take the focus, so click its first row as a user would."""
    extents = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(['xdotool', 'mousemove', '--sync', str(extents.x + 40), str(extents.y + 30), 'click', '1'],
                   check=True)


def press(keys):
    subprocess.run(['xdotool', 'key', '--clearmodifiers', keys], check=True)


def check(pyatspi, app):
    application = wait_for('the program on the accessibility bus', lambda: find_application(pyatspi, app),
                           state=lambda: 'process %d; %s' % (app.pid, desktop_state(pyatspi)))
    failures = []
    controls = wait_for('the window\'s controls', lambda: len(controls_of(pyatspi, application)) >= 27
                        and controls_of(pyatspi, application))
    by_name = {}
    for node in controls:
        name = node.name
        if not name.strip():
            failures.append('a %s has no name' % node.getRoleName())
        elif name in by_name:
            failures.append('"%s" names a %s and a %s' % (name, by_name[name].getRoleName(), node.getRoleName()))
        by_name[name] = node

    units = [node for node in controls if node.getRole() == pyatspi.ROLE_COMBO_BOX]
    if len(units) != 5:
        failures.append('%d unit boxes instead of 5' % len(units))
    for node in units:
        try:
            shown = node.queryText().getText(0, -1)
        except NotImplementedError:
            shown = None  # no text to read the shown item from
        if node.name in ('Bytes', 'KB', 'MB', 'GB') or shown != 'Bytes':
            failures.append('unit box named "%s" shows "%s"' % (node.name, shown))

    start = by_name.get('Start Finding')
    tables = {name: by_name.get(name) for name in ('Folder(s)', 'Results')}
    if start is None or None in tables.values():
        failures.append('no "Start Finding" button or no list named "Folder(s)" and "Results"')
        report(failures)
    start.queryAction().doAction(0)
    wait_for('two rows in each list', lambda: all(t.queryTable().nRows >= 2 for t in tables.values()))
    ok = wait_for('the "Done." message', lambda: next((n for n in walk(application)
                                                        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                                        and n.name == 'OK'), None))
    ok.queryAction().doAction(0)
    wait_for('the message to close', lambda: not any(n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == 'OK'
                                                     for n in walk(application)))
    focus_window(app)
    watcher = FocusWatcher(pyatspi)
    for list_name, key in [('Folder(s)', 'Tab'), ('Folder(s)', 'shift+Tab'), ('Results', 'Tab'),
                           ('Results', 'shift+Tab')]:
        other = 'Results' if list_name == 'Folder(s)' else 'Folder(s)'
        click_first_row(pyatspi, tables[other])  # so that the click below moves the focus and says so
        wait_for('the focus in ' + other, lambda: watcher.now() == other)
        click_first_row(pyatspi, tables[list_name])
        wait_for('the focus in ' + list_name, lambda: watcher.now() == list_name)
        press(key)
        # Until the focus moves; a list that keeps it holds the test for the whole bound.
        end = time.monotonic() + 30
        while time.monotonic() < end and watcher.now() == list_name:
            time.sleep(0.05)
        now = watcher.now()
        if now == list_name or now is None:
            failures.append('%s in the list "%s" leaves the focus on "%s"' % (key, list_name, now))
    check_ticks(pyatspi, tables['Results'], failures)
    report(failures)


class TickWatcher:
    """Collects the "checked" state changes of the result rows, in the order sent."""

    def __init__(self, pyatspi, table):
        from gi.repository import GLib
        self.table = table
        self.context = GLib.MainContext.default()
        self.events = []
        pyatspi.Registry.registerEventListener(self.on_event, 'object:state-changed:checked')

    def on_event(self, event):
        source = event.source
        if source.parent is not None and source.parent.name == self.table.name:
            self.events.append((self.table.queryTable().getRowAtIndex(source.getIndexInParent()), event.detail1))

    def seen(self):
        while self.context.pending():
            self.context.iteration(False)
        return list(self.events)


# The first Qt whose AT-SPI bridge is known to send "checkable": 6.4.2's state
# mapping (spiStatesFromQState) has no line for it, 6.8.2's has.
CHECKABLE_SENT_FROM = (6, 8, 2)


def qt_version(node):
    """The program's Qt, from its application object; None if unreadable."""
    try:
        return tuple(int(part) for part in node.getApplication().toolkitVersion.split('.')[:3])
    except Exception:
        return None


def check_ticks(pyatspi, results, failures):
    """Every result row is checkable, ticked or not, and says when it is ticked:
    one row ticked by Space gives one event for it; Space on all rows at once
    gives one event, for the current row, not one per row."""
    table = results.queryTable()
    rows = table.nRows

    def states():
        return [table.getAccessibleAt(row, 0).getState() for row in range(rows)]

    # Rows can carry "checkable" only where the bridge sends it, as a radio
    # button shows; a Qt known to send it must show it there, or the rows go untested.
    option = next(n for n in walk(results.parent) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON)
    sends_checkable = option.getState().contains(pyatspi.STATE_CHECKABLE)
    found = qt_version(results) or ()
    version = '.'.join(map(str, found)) or '(version unknown)'
    if not sends_checkable:
        if found >= CHECKABLE_SENT_FROM:
            failures.append('Qt %s sends no "checkable" for a radio button' % version)
        print('NOTE: Qt %s sends no "checkable" over AT-SPI, not even for a radio button; '
              'MainWindowLayoutTest checks the rows\' state inside the program' % version)

    def check_rows(after):
        for row, state in enumerate(states()):
            if sends_checkable and not state.contains(pyatspi.STATE_CHECKABLE):
                failures.append('%s result row %d is not checkable' % (after, row))

    check_rows('before any tick')
    watcher = TickWatcher(pyatspi, results)
    click_first_row(pyatspi, results)
    steps = [('space', [(0, 1)], [True] + [False] * (rows - 1)),   # the first row alone
             ('ctrl+a space', [(0, 0)], [False] * rows),           # all take the current row's new state
             ('space', [(0, 1)], [True] * rows)]
    expected = []
    for keys, events, ticks in steps:
        for key in keys.split():
            press(key)
        expected += events
        try:
            wait_for('the tick of "%s" told' % keys, lambda: len(watcher.seen()) >= len(expected))
        except SystemExit:
            break
        ticked = [state.contains(pyatspi.STATE_CHECKED) for state in states()]
        if ticked != ticks:
            failures.append('after "%s" the rows are ticked %s, not %s' % (keys, ticked, ticks))
        check_rows('after "%s"' % keys)
    if watcher.seen() != expected:
        failures.append('ticking told %s instead of %s' % (watcher.seen(), expected))


def report(failures):
    for failure in failures:
        print('FAIL: ' + failure)
    if failures:
        sys.exit(1)
    print('every control has a name of its own; Tab leaves both lists; result rows tell their ticks')
    sys.exit(0)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == INNER:
        return inner(sys.argv[2])
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    for tool in ('dbus-run-session', 'Xvfb', 'xdotool'):
        if shutil.which(tool) is None:
            skip(tool + ' is not installed')
    if not os.path.exists('/usr/libexec/at-spi-bus-launcher'):
        skip('at-spi2-core is not installed')
    import importlib.util
    if importlib.util.find_spec('pyatspi') is None:
        skip('python3-pyatspi is not installed')
    env = dict(os.environ)
    for name in ('DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS', 'DISPLAY', 'WAYLAND_DISPLAY'):
        env.pop(name, None)
    status = subprocess.run(['dbus-run-session', '--', sys.executable, os.path.abspath(__file__), INNER,
                             os.path.abspath(sys.argv[1])], env=env, timeout=280).returncode
    sys.exit(status)


if __name__ == '__main__':
    main()
