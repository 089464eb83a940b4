<!DOCTYPE html>
<html lang="<?cs var:html_escape(locale.language) ?>">
<head>
<meta charset="utf-8">
<title><?cs var:localize("messages.title") ?></title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<?cs if:KX.err ?><div class='errors' role='alert'><h2><?cs var:localize("messages.errors") ?></h2><pre><?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>
<?cs var:html_escape(e) ?><?cs /each ?></pre></div><?cs /if ?>
<main class='content'>
<?TEMPLATE client ?>
</main>
<footer class='footer'><a href="webadmin?action=<?cs var:url_escape(current_action) ?>&amp;look=templates/frame.cs"><?cs var:localize("messages.standard_look") ?></a></footer>
</body>
</html>
