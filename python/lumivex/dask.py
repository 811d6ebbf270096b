"""Lumivex's operations beyond one array: chunked dask arrays, and batches of files on a cluster.

apply(array, op) runs an operation on a dask array of any size chunk by chunk. The 3 x 3
operations see one row and column of each neighbouring chunk (map_overlap with depth 1 and no
padding at the picture's edge), so the result is byte for byte the whole-picture result: the
picture's own outer rows and columns stay as they are, the chunks' inner borders do not.

batch(paths, out_dir, ops) reads, processes and writes many files on a distributed cluster
with the rules of lumivex-cli's batch form.
"""

import os
from typing import NamedTuple

import dask.array as da
import numpy as np

import lumivex
from lumivex import _lumivex

_OPERATIONS = {name: getattr(lumivex, name) for name in _lumivex.commands}
_NEIGHBOURHOOD = set(_lumivex.neighbourhood_commands)
_OPERATION_LIST = ", ".join(_lumivex.commands[:-1]) + " or " + _lumivex.commands[-1]


def _operation_name(op):
    if isinstance(op, str):
        if op not in _OPERATIONS:
            raise ValueError(f'unknown operation "{op}": {_OPERATION_LIST}')
        return op
    for name, function in _OPERATIONS.items():
        if op is function:
            return name
    raise TypeError(f"op must be an operation's name or a lumivex function, got {op!r}")


def _check_array(array):
    if not isinstance(array, da.Array):
        raise TypeError(f"array must be a dask array, got {type(array).__name__}")
    if array.dtype != np.uint8:
        raise TypeError(f"array must have dtype uint8, got {array.dtype}")
    colour = array.ndim == 3 and array.shape[2] == 3
    if not colour and array.ndim != 2:
        raise ValueError(
            f"array must have shape (H, W, 3) for colour or (H, W) for gray, got {array.shape}"
        )


def apply(array, op, **options):
    """op's result for the dask array `array`, as a dask array of the same shape and chunks.

    op is an operation's name ("sobel") or the function itself (lumivex.sobel); options go
    to it (t=100 for threshold, channels="bgr"). The array is uint8, (H, W, 3) or (H, W), as
    for the functions themselves; the three channels of a pixel are kept in one chunk. Each
    chunk is processed on its own, the 3 x 3 operations with one row and column of each
    neighbour chunk around it, which makes the result equal to the whole picture's.
    """
    name = _operation_name(op)
    _check_array(array)
    function = _OPERATIONS[name]
    if array.ndim == 3 and len(array.chunks[2]) != 1:
        array = array.rechunk({2: -1})

    def run(block):
        return function(block, **options)

    # The result's kind given, so that dask does not call the operation on an empty stand-in.
    meta = np.empty((0,) * array.ndim, np.uint8)
    if name not in _NEIGHBOURHOOD:
        return array.map_blocks(run, dtype=np.uint8, meta=meta)
    depth = {0: 1, 1: 1} if array.ndim == 2 else {0: 1, 1: 1, 2: 0}
    return array.map_overlap(run, depth=depth, boundary="none", trim=True, dtype=np.uint8,
                             meta=meta)


class BatchResult(NamedTuple):
    """What a batch did: the outputs written, and for each input that failed, its message."""

    written: list
    failed: list  # (input, message) pairs, in the order of the inputs


def _steps(ops):
    """The chain of (name, threshold) steps of ops: names, "threshold:T", or the functions."""
    if isinstance(ops, str):
        ops = [word for word in ops.split(",") if word]
    steps = []
    for op in ops:
        if isinstance(op, str) and ":" in op:
            name, _, value = op.partition(":")
            if name != "threshold" or not (value.isdigit() and len(value) <= 3 and int(value) <= 255):
                raise ValueError(
                    f'bad operation "{op}": only threshold takes a value, a whole number '
                    "from 0 to 255"
                )
            steps.append((name, int(value)))
        else:
            steps.append((_operation_name(op), 127))
    return steps


def _identity(path):
    try:
        status = os.stat(path)
    except OSError:
        return None
    return (status.st_dev, status.st_ino)


def _plan(paths, out_dir, format):
    """(input, output or None) for every input; ValueError when the outputs clash."""
    jobs = [(str(path), _lumivex.batch_output(str(path), str(out_dir), format)) for path in paths]
    inputs = {identity for identity in map(_identity, (job[0] for job in jobs)) if identity}
    by_output = {}
    for job_input, output in jobs:
        if output is None:
            continue
        if output in by_output:
            raise ValueError(
                f'"{by_output[output]}" and "{job_input}" would both be written to "{output}"; '
                "nothing was done"
            )
        by_output[output] = job_input
        identity = _identity(output)
        if identity is not None and identity in inputs:
            raise ValueError(
                f'"{output}", the output of "{job_input}", would replace an input; '
                "nothing was done"
            )
    return jobs


def _process(job_input, output, steps):
    """Reads, processes and writes one picture; the failure's line, or None."""
    try:
        if output is None:
            lumivex.read(job_input)  # refuses the name, as the tool does
            raise ValueError("no format")
        image = lumivex.read(job_input, channels="bgr")
        for name, t in steps:
            image = _run(name, image, t)
        lumivex.write(output, image, channels="bgr")
        return None
    except Exception as error:  # every failure is one line of the report, as in the tool
        shown = os.path.abspath(job_input)
        # An OSError's strerror is the codec's line, without the "[Errno N]" of str().
        message = (isinstance(error, OSError) and error.strerror) or str(error)
        message = message or type(error).__name__
        return message if shown in message else f'"{shown}": {message}'


def _run(name, image, t):
    return _lumivex.run(name, image, t, "bgr", None)


def batch(paths, out_dir, ops=(), format=None, *, client=None, timeout=None):
    """Runs ops on every picture of paths on a distributed cluster; returns a BatchResult.

    Each input becomes out_dir/<stem>.<ext>, in format ("bmp", "jpg", "png", "tif", "ppm")
    or in the input's own. Outputs are worked out first: two inputs that would give the same
    output, or an output that would replace an input, raise ValueError before any work. Then
    out_dir is made and every picture is read, run through ops in turn (names such as
    "median", "threshold:100", or the functions) and written, each file replaced whole or not
    at all. A picture that fails leaves no output and does not stop the others: its message,
    naming the file, is in the result's failed list.

    client is a distributed.Client, a scheduler's address, or None for a LocalCluster of this
    machine started and closed for the batch. The workers must see the same paths. timeout
    (seconds) bounds the wait for the results.
    """
    from distributed import Client, LocalCluster, wait

    steps = _steps(ops)
    jobs = _plan(paths, out_dir, format)
    os.makedirs(out_dir, exist_ok=True)

    own = []
    if client is None:
        cluster = LocalCluster(processes=False, dashboard_address=":0")
        own = [cluster]
        client = Client(cluster)
        own.insert(0, client)
    elif isinstance(client, str):
        client = Client(client, timeout=timeout)
        own = [client]
    try:
        futures = [
            client.submit(_process, job_input, output, steps, pure=False)
            for job_input, output in jobs
        ]
        wait(futures, timeout=timeout)
        messages = client.gather(futures)
    finally:
        for resource in own:
            resource.close()
    written = [output for (_, output), message in zip(jobs, messages) if message is None]
    failed = [(job_input, message) for (job_input, _), message in zip(jobs, messages) if message]
    return BatchResult(written, failed)
