#!/bin/sh
# check-size.sh FILE GOAL: fails when FILE is larger than GOAL bytes.
set -u
size=$(stat -c %s "$1") || exit 1
if [ "$size" -gt "$2" ]; then
    echo "$1: $size bytes, over its goal of $2"
    exit 1
fi
echo "$1: $size bytes, goal $2"
