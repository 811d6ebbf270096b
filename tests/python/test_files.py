import os

import numpy as np
import pytest

import lumivex
from conftest import picture, data_path


@pytest.mark.parametrize("extension", ["bmp", "png", "tif", "tiff", "ppm", "pnm", "PNG"])
def test_lossless_formats_keep_every_byte(tmp_path, extension):
    image = picture(13, 21)
    path = tmp_path / f"p.{extension}"
    lumivex.write(path, image)
    assert np.array_equal(lumivex.read(path), image)
    assert np.array_equal(lumivex.read(str(path), channels="bgr"), image[..., ::-1])


def test_jpeg_and_gray_arrays(tmp_path):
    image = picture(13, 21)
    lumivex.write(tmp_path / "p.jpg", image)
    assert lumivex.read(tmp_path / "p.jpg").shape == image.shape
    lumivex.write(tmp_path / "g.png", image[..., 0])
    assert np.array_equal(lumivex.read(tmp_path / "g.png"), np.repeat(image[..., :1], 3, axis=2))
    lumivex.write(tmp_path / "b.bmp", image, channels="bgr")
    assert np.array_equal(lumivex.read(tmp_path / "b.bmp"), image[..., ::-1])


@pytest.mark.parametrize(
    "path, kind, words",
    [
        ("/nonexistent/lumivex/picture.bmp", FileNotFoundError, "Cannot open file"),
        (data_path("bmpsuite", "b", "reallybig.bmp"), MemoryError, "Out of memory"),
        (data_path("bmpsuite", "b", "shortfile.bmp"), ValueError, "shortfile.bmp"),
        (data_path("bmpsuite", "b", "badplanes.bmp"), ValueError, "badplanes.bmp"),
        (data_path("README.md"), ValueError, "README.md"),
    ],
)
def test_read_failures(path, kind, words):
    with pytest.raises(kind) as raised:
        lumivex.read(path)
    assert words in str(raised.value)


def test_damaged_and_empty_pictures_fail_as_the_tool_has_them(tmp_path):
    lumivex.write(tmp_path / "whole.jpg", picture(64, 48))
    whole = (tmp_path / "whole.jpg").read_bytes()
    (tmp_path / "cut.jpg").write_bytes(whole[: len(whole) // 2])
    (tmp_path / "empty.bmp").write_bytes(b"")
    (tmp_path / "empty.ppm").write_bytes(b"P6 0 0 255\n")
    with pytest.raises(ValueError, match="is damaged: Premature end of JPEG file"):
        lumivex.read(tmp_path / "cut.jpg")
    for name in ("empty.bmp", "empty.ppm"):
        with pytest.raises(ValueError, match="holds no pixels"):
            lumivex.read(tmp_path / name)


def test_write_failures(tmp_path):
    image = picture(4, 4)
    with pytest.raises(ValueError, match="cannot tell the format"):
        lumivex.write(tmp_path / "p.gif", image)
    with pytest.raises(ValueError, match="no pixels"):
        lumivex.write(tmp_path / "p.png", image[:0])
    with pytest.raises(FileNotFoundError, match="Cannot create file"):
        lumivex.write(tmp_path / "missing" / "p.png", image)
    with pytest.raises(TypeError, match="float32"):
        lumivex.write(tmp_path / "p.png", image.astype(np.float32))
    assert os.listdir(tmp_path) == []
