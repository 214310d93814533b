#!/bin/sh
# Starts the door for Envy. Envy runs a door's script with the caller's node number as its
# only argument, from its own run/ folder, on a pty that passes bytes as they are, and writes
# the caller's door.sys in tmp/<node>/ under its root. Copy this script into the door's
# folder, make it executable, set the three paths below (or the variables) for your board,
# and name the script as the door's command in Envy. Envy's root is the folder Envy runs in,
# the one that holds envy.ini and tmp/. The door's log, electa.log in the door's folder,
# serves every node and holds what the door has to tell the sysop, which Envy shows nowhere.
ELECTA=${ELECTA:-/usr/local/bin/electa}
DOORS=${ELECTA_DOORS:-/envy/doors/electa}
ENVY_ROOT=${ENVY_ROOT:-/envy}

node=$1
case $node in
'' | *[!0-9]*)
	echo "electa: Envy gives a door its node number as the only argument, not \"$node\"" >&2
	exit 2
	;;
esac
# ,utf8: Envy passes the door's bytes raw, and most callers' terminals take UTF-8.
exec "$ELECTA" --com=stdio,utf8 --folder="$DOORS" --log="$DOORS/electa.log" \
	--drop-file="$ENVY_ROOT/tmp/$node/door.sys" "$DOORS/ELECTA.CFG"
