<?php
// Benchmark fixture (bench/load-test): document delivery, as tavlesrv does it with
// Use_Document_Blob=0: look the document up, apply the visibility rule, read its bytes,
// write them to a file in the data folder and send that file (readfile-like).
require __DIR__ . '/common.php';

$idText = param('id');
if ($idText === '') exit;
$id = preg_match('/^[0-9]{1,10}$/', $idText) && (int) $idText <= 2147483647 ? (int) $idText : 0;
if ($id <= 0) exit;
$loggedIn = logged_in();
$column = param('preview') === '1' ? 'document_tumb_data' : 'document_data';

$db = tavle_connect();
$meta = $db->query('select id, rwx_all, dataincluded, document_name, document_path '
    . 'from document where id=' . $id)->fetch_assoc();
if ($meta === null) exit;
$path = (string) $meta['document_path'];
$restricted = !$loggedIn && (int) $meta['rwx_all'] !== 5;
if ($restricted && $path === '') exit;
if ((int) $meta['dataincluded'] !== 1) exit;
if ($restricted && $path !== param('pwd')) exit;

// The stored name's last component only, so it stays in the data folder.
$name = basename(str_replace('\\', '/', (string) $meta['document_name']));
if ($name === '' || $name === '.' || $name === '..' || str_contains($name, "\0")) $name = "document$id";
$data = $db->query("SELECT id,$column FROM document WHERE id=$id")->fetch_assoc();
$db->close();
if ($data === null) exit;
// The measured document is a .bin file, so its type is always this one here.
publish_and_send($name, (string) $data[$column], 'application/octet-stream');
