import os
import subprocess
import threading

from fractions import Fraction

import numpy as np
import pytest

import lumivex
from conftest import OPERATIONS, picture, data_path

NEIGHBOURHOOD = ["median", "dilate", "erode", "sobel", "prewitt"]


def run(name, img, **options):
    return getattr(lumivex, name)(img, **options)


def cli(tmp_path, image, steps):
    """lumivex-cli's result for the RGB array `image` and the operation words `steps`."""
    source = tmp_path / "in.bmp"
    target = tmp_path / "out.bmp"
    lumivex.write(source, image)
    subprocess.run([os.environ["LUMIVEX_CLI"], str(source), str(target), *steps], check=True,
                   timeout=60)
    return lumivex.read(target)


@pytest.mark.parametrize("name", OPERATIONS)
def test_every_operation_gives_the_tools_bytes(tmp_path, name):
    for image in (picture(23, 31), lumivex.read(data_path("bmpsuite", "g", "rgb24.bmp"))):
        assert np.array_equal(run(name, image), cli(tmp_path, image, [name]))


@pytest.mark.parametrize("steps", [["threshold:200"], ["gray", "sobel"], ["median", "dilate", "erode",
                                                                          "invert", "prewitt"]])
def test_chains_give_the_tools_bytes(tmp_path, steps):
    image = picture(19, 26, seed=3)
    result = image
    for step in steps:
        name, _, value = step.partition(":")
        result = lumivex.threshold(result, int(value)) if value else run(name, result)
    assert np.array_equal(result, cli(tmp_path, image, steps))


@pytest.mark.parametrize("name", OPERATIONS)
def test_blue_green_red_order_gives_the_same_picture(name):
    image = picture(17, 20)
    bgr = np.ascontiguousarray(image[..., ::-1])
    assert np.array_equal(run(name, bgr, channels="bgr"), run(name, image)[..., ::-1])


@pytest.mark.parametrize("name", OPERATIONS)
def test_gray_arrays_are_pictures_of_three_equal_channels(name):
    levels = picture(15, 18)[..., 1]
    levels[levels % 7 == 0] = 0
    levels[levels % 11 == 0] = 255
    result = run(name, levels)
    assert result.shape == levels.shape
    assert np.array_equal(result, run(name, np.repeat(levels[..., None], 3, axis=2))[..., 0])


def views(image):
    """Views of every stride the kernels do not read as they are, by name."""
    wide = np.zeros((image.shape[0] * 2, image.shape[1] * 3, 4), np.uint8)
    wide[::2, ::3, :3] = image
    fortran = np.asfortranarray(image)
    return {
        "C-contiguous": image,
        "every other row and column": picture(46, 62)[::2, ::2],
        "flipped both ways": image[::-1, ::-1],
        "channels reversed": image[..., ::-1],
        "padded pixels": wide[::2, ::3, :3],
        "Fortran order": fortran,
        "a row repeated": np.broadcast_to(image[3], image.shape),
    }


@pytest.mark.parametrize("name", OPERATIONS)
def test_strided_views_give_the_contiguous_result(name):
    for label, view in views(picture(23, 31)).items():
        for img in (view, view[..., 0]):
            expected = run(name, np.ascontiguousarray(img))
            assert np.array_equal(run(name, img), expected), label


@pytest.mark.parametrize("name", OPERATIONS)
def test_the_input_is_never_changed(name):
    for view in views(picture(23, 31)).values():
        before = view.copy()
        run(name, view)
        assert np.array_equal(view, before)


@pytest.mark.parametrize("name", OPERATIONS)
def test_out_receives_the_result(name):
    image = picture(23, 31)
    expected = run(name, image)
    out = np.full_like(image, 7)
    assert run(name, image, out=out) is out
    assert np.array_equal(out, expected)
    strided = np.zeros((23, 62, 3), np.uint8)[:, ::2]
    run(name, image, out=strided)
    assert np.array_equal(strided, expected)


@pytest.mark.parametrize("name", NEIGHBOURHOOD + ["gray"])
def test_out_may_be_the_input_itself(name):
    image = picture(23, 31)
    expected = run(name, image)
    in_place = image.copy()
    run(name, in_place, out=in_place)
    assert np.array_equal(in_place, expected)
    # out one row below the input, in the same buffer: each row read after the row above is
    # written.
    buffer = np.zeros((24, 31, 3), np.uint8)
    buffer[:23] = image
    run(name, buffer[:23], out=buffer[1:])
    assert np.array_equal(buffer[1:], expected)


@pytest.mark.parametrize("shape", [(0, 0, 3), (0, 5), (1, 9, 3), (9, 1), (2, 2, 3), (2, 40),
                                   (40, 2, 3), (3, 3, 3)])
@pytest.mark.parametrize("name", OPERATIONS)
def test_small_pictures(name, shape):
    image = picture(max(shape[0], 1), max(shape[1], 1))[: shape[0], : shape[1]]
    if len(shape) == 2:
        image = image[..., 0]
    result = run(name, image)
    assert result.shape == image.shape
    if name in NEIGHBOURHOOD and min(shape[:2]) < 3:
        assert np.array_equal(result, image)
    if shape[:2] == (3, 3) and name in NEIGHBOURHOOD:
        # Only the centre pixel is computed.
        border = np.ones((3, 3), bool)
        border[1, 1] = False
        assert np.array_equal(result[border], image[border])


@pytest.mark.parametrize(
    "call, kind, words",
    [
        (lambda: lumivex.gray([[1, 2], [3, 4]]), TypeError, "list"),
        (lambda: lumivex.gray(np.zeros((4, 4, 3), np.float64)), TypeError, "float64"),
        (lambda: lumivex.gray(np.zeros((4, 4, 3), np.uint16)), TypeError, "uint16"),
        (lambda: lumivex.gray(np.zeros((4, 4, 3), bool)), TypeError, "bool"),
        (lambda: lumivex.median(np.zeros((4, 4, 4), np.uint8)), ValueError, "(4, 4, 4)"),
        (lambda: lumivex.median(np.zeros((4, 4, 1), np.uint8)), ValueError, "(4, 4, 1)"),
        (lambda: lumivex.median(np.zeros(12, np.uint8)), ValueError, "(12,)"),
        (lambda: lumivex.median(np.zeros((2, 4, 4, 3), np.uint8)), ValueError, "(2, 4, 4, 3)"),
        (lambda: lumivex.gray(np.zeros((4, 4, 3), np.uint8), channels="RGBA"), ValueError, "RGBA"),
        (lambda: lumivex.threshold(np.zeros((4, 4), np.uint8), 256), ValueError, "256"),
        (lambda: lumivex.threshold(np.zeros((4, 4), np.uint8), -1), ValueError, "-1"),
        (lambda: lumivex.threshold(np.zeros((4, 4), np.uint8), 12.5), TypeError, ""),
        (lambda: lumivex.invert(np.zeros((4, 4), np.uint8), out=np.zeros((4, 5), np.uint8)),
         ValueError, "(4, 5)"),
        (lambda: lumivex.invert(np.zeros((4, 4), np.uint8), out=np.zeros((4, 4), np.int8)),
         TypeError, "int8"),
    ],
)
def test_refused_arguments_name_what_was_given(call, kind, words):
    with pytest.raises(kind) as raised:
        call()
    assert words in str(raised.value)


def test_read_only_out_is_refused():
    out = np.zeros((4, 4), np.uint8)
    out.setflags(write=False)
    with pytest.raises(ValueError, match="read-only"):
        lumivex.invert(np.zeros((4, 4), np.uint8), out=out)


def brute_force_otsu(levels):
    """Otsu's rule by its definition, in Python's exact integers."""
    counts = np.bincount(levels.ravel(), minlength=256).tolist()
    total, total_sum = sum(counts), sum(g * n for g, n in enumerate(counts))
    best, best_t = None, None
    n0 = s0 = 0
    for t in range(255):
        n0 += counts[t]
        s0 += t * counts[t]
        n1, s1 = total - n0, total_sum - s0
        if n0 == 0 or n1 == 0:
            continue
        # n0 n1 (s0/n0 - s1/n1)^2 = (s0 n1 - s1 n0)^2 / (n0 n1)
        value = Fraction((s0 * n1 - s1 * n0) ** 2, n0 * n1)
        if best is None or value > best:
            best, best_t = value, t
    return best_t


def test_otsu():
    image = picture(40, 50)
    gray = lumivex.gray(image)[..., 0]
    assert lumivex.otsu(image) == brute_force_otsu(gray)
    assert lumivex.otsu(gray) == brute_force_otsu(gray)
    assert lumivex.otsu(np.ascontiguousarray(image[..., ::-1]), channels="bgr") == lumivex.otsu(image)
    two = np.array([[10, 10, 200]], np.uint8)
    assert lumivex.otsu(two) == 10
    for flat in (np.full((5, 5), 9, np.uint8), np.zeros((0, 4, 3), np.uint8)):
        with pytest.raises(ValueError, match="two gray levels"):
            lumivex.otsu(flat)


def test_threads_get_the_same_results():
    images = [picture(120, 90, seed=k) for k in range(8)]
    expected = [lumivex.median(lumivex.gray(image)) for image in images]
    results = [None] * len(images)

    def work(k):
        results[k] = lumivex.median(lumivex.gray(images[k]))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(images))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    assert all(np.array_equal(a, b) for a, b in zip(results, expected))


def test_help_states_the_rules():
    text = lumivex.__doc__ + "".join(getattr(lumivex, name).__doc__ for name in lumivex.__all__)
    for rule in ["0.3 R + 0.59 G + 0.11 B", "ties to even", "exceeds t", "black the foreground",
                 "cross", "outer rows and columns keep their values"]:
        assert rule in text
    assert lumivex.__version__.count(".") == 2
